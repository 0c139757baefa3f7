#pragma once

#include "data/models/file_intent.h"
#include "data/models/operation_log.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

namespace quillmarsh {

class ActionExecutor;
class IntentRepository;

// One file of a scan whose chain is a single move on one volume without overwrite, checked and
// planned as the chain would, waiting for its batch's rename.
struct BatchedMove {
    // The record the chain would write for the move, its target the planned one.
    OperationLog record;
    // Which file it is, for the recovery pass: the device holding it and its number there.
    uint64_t device = 0;
    uint64_t inode = 0;
};

// The renames of a scan's same-volume moves, journalled in batches: one transaction, synced to
// the disk, opens the intents of a batch together with the records of the batch before, whose
// intents it removes, so one commit serves each batch and no record is stored before its rename.
// A move whose rename fails is handed back, unchanged, to the per-file road, which decides again
// (a name taken meanwhile, a folder gone) and records what it does; so are all the moves of a
// batch whose folders were swapped, or reached through a new link, since they were checked. A run cut short leaves the
// intents of at most two batches, which the recovery pass settles by the disk (settle()).
class ScanMoveBatch {
public:
    // Enough moves that the commit is a small part of each, few enough that a folder's progress
    // and the run log move on in steps a user can follow.
    static constexpr qsizetype kMaxMoves = 64;
    // A batch older than this runs, so the run log stays live on a slow disk.
    static constexpr std::chrono::milliseconds kMaxAge{100};

    // A move whose record is stored.
    struct Settled {
        QString sourcePath;
        int64_t recordId = 0;
    };
    // What running a batch did: the moves of the batch before now recorded, and the source paths
    // of this batch's moves handed back to the per-file chain.
    struct Run {
        QList<Settled> settled;
        QStringList handedBack;
    };

    ScanMoveBatch(ActionExecutor &executor, IntentRepository &intents);
    // Stores the records still waiting; on failure their intents stay for the recovery pass.
    ~ScanMoveBatch();
    ScanMoveBatch(const ScanMoveBatch &) = delete;
    ScanMoveBatch &operator=(const ScanMoveBatch &) = delete;

    // Whether the moves gathered so far must run before a file of this folder joins: the batch
    // is full, older than kMaxAge, or of another folder.
    bool isDue(QStringView folder) const;
    void add(BatchedMove move);
    // A destination folder the protection check allowed during this scan: its verdict stands for
    // the scan's later files (each file's own target is still checked, its links followed).
    bool isAllowedFolder(const QString &folder) const { return allowedFolders_.contains(folder); }
    void noteAllowedFolder(const QString &folder) { allowedFolders_.insert(folder); }
    // Whether a name not taken in the destination folder lands on the device, as asked earlier in
    // this scan; absent when not asked yet. The rename itself finds a folder moved since.
    std::optional<bool> landsOnDevice(const QString &folder, uint64_t device) const;
    void noteLandsOnDevice(const QString &folder, uint64_t device, bool lands) {
        folderDevices_.insert(folder, {device, lands});
    }
    // Opens the gathered moves' intents with the records of the batch before, then renames.
    Run run();
    // Stores the records of the last renames; answers them.
    QList<Settled> finish();

    // Whether the intent is one of a batch's renames.
    static bool isBatchedRename(const FileIntent &intent);
    // What the recovery pass does with such an intent, by the disk: the file under the target
    // name alone keeps its record; under the source name alone it never moved; under both names
    // (a link-then-unlink rename cut short) the source name goes and the record is kept; found
    // under neither, the intent is withdrawn (with an empty placeholder a rename left).
    enum class Recovery { recorded, notMoved, neitherFound };
    static Recovery settle(const FileIntent &intent);

    // The intent a batch opens for the move.
    static FileIntent intentOf(const BatchedMove &move);

private:
    // Where a folder really is and which folder it is: a folder swapped, or a link put on its way,
    // after its files were checked gives another mark.
    struct FolderMark {
        QString realPath;
        uint64_t device = 0;
        uint64_t inode = 0;

        static FolderMark of(const QString &folder);
        friend bool operator==(const FolderMark &, const FolderMark &) = default;
    };
    // Whether the source and destination folders of the gathered moves are still the folders
    // they were when the moves were checked.
    bool foldersUnchanged() const;
    // Hands every gathered move back to the per-file road.
    void handBackAll(Run &run);

    ActionExecutor &executor_;
    IntentRepository &intents_;
    QList<BatchedMove> gathered_;
    // The parent folder of the gathered moves.
    QString folder_;
    QElapsedTimer age_;
    // The records of the batch renamed last, each naming its intent.
    QList<OperationLog> renamed_;
    QSet<QString> allowedFolders_;
    // Destination folder -> the source device last asked about and whether names there land on it.
    QHash<QString, std::pair<uint64_t, bool>> folderDevices_;
    // The source and destination folders of the gathered moves as they were when checked.
    QHash<QString, FolderMark> folderMarks_;
};

} // namespace quillmarsh
