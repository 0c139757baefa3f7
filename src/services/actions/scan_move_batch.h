#pragma once

#include "data/models/file_intent.h"
#include "data/models/operation_log.h"
#include "platform/durable_file.h"
#include "platform/opened_folder.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QThreadPool>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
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

// The renames of a scan's same-volume moves, journalled in batches: one transaction opens the
// intents of a batch together with the records of the batches renamed since the one before, whose
// intents it removes, so one commit serves each batch and no record is stored before its rename.
// The intents reach the disk before their renames: the renaming thread flushes the store's log
// first, so the scan does not wait for the disk.
// The source folder and each destination folder are opened once (links followed) and the renames
// are made through them, so a folder swapped for a link after it was opened cannot lead a rename
// anywhere else. A batch's renames are made on a thread of their own while the scan judges and
// plans the files of the next batches; their records go with the first journal after they are
// done (finish waits for them). Each file's record lock is asked for there, just before its
// rename (an editor's mark is looked up as the file joins). A move whose file is locked or whose
// rename fails is handed back, unchanged, to the per-file road, which decides again (the lock, a
// name taken meanwhile, a folder gone) and records what it does; so are all the moves of a batch
// whose folders are no longer the ones their names lead to (swapped, or reached through a new
// link).
// A run cut short leaves the intents of at most kMaxInFlight + 1 batches, which the recovery pass
// settles by the disk (settle()).
class ScanMoveBatch {
public:
    // Enough moves that the commit is a small part of each, few enough that a folder's progress
    // and the run log move on in steps a user can follow.
    static constexpr qsizetype kMaxMoves = 256;
    // A batch older than this runs, so the run log stays live on a slow disk.
    static constexpr std::chrono::milliseconds kMaxAge{100};
    // Batches whose renames may still be under way as the next one is journalled; their records
    // go with the first journal after their renames are done.
    static constexpr size_t kMaxInFlight = 2;

    // A move whose record is stored.
    struct Settled {
        QString sourcePath;
        int64_t recordId = 0;
    };
    // What running a batch did: the moves of the batches renamed since now recorded, and the
    // source paths of moves handed back to the per-file chain (of those batches, whose rename
    // failed, then of this batch when its judgements or folders no longer stand).
    struct Run {
        QList<Settled> settled;
        QStringList handedBack;
    };

    // Written in the transaction of each batch's journal, after its records and intents: what
    // must be stored with the moves it opens and the records it stores.
    using Companion = std::function<void(const QList<FileIntent> &opening, const QList<OperationLog> &settling)>;

    ScanMoveBatch(ActionExecutor &executor, IntentRepository &intents);
    // Stores the records still waiting; on failure their intents stay for the recovery pass.
    ~ScanMoveBatch();
    ScanMoveBatch(const ScanMoveBatch &) = delete;
    ScanMoveBatch &operator=(const ScanMoveBatch &) = delete;

    // Whether the moves gathered so far must run before a file of this folder joins: the batch
    // is full, older than kMaxAge, or of another folder.
    bool isDue(QStringView folder) const;
    // The folder whose files join next, opened (once while its files keep coming) so that the
    // protection check decides on where it really is and its files are renamed through it. Called
    // once the moves of another folder have run; null when the folder cannot be opened.
    const platform::OpenedFolder *enterFolder(QStringView folder);
    // False, and the move is left to the per-file road, when it is not of the folder entered or its
    // destination folder cannot be opened (not made yet, say).
    bool add(BatchedMove move);
    // The destination folder, opened once for the scan; null when it cannot be opened (not made
    // yet, say).
    const platform::OpenedFolder *destination(const QString &folder);
    // How the scan checks the name a file is to take in an opened destination folder: its
    // protection check, through the folder's verdict. Without one the step checks the path itself.
    // The name is not read first: only a free one lets the no-replace rename through.
    using TargetCheck = std::function<bool(const QString &target, const platform::OpenedFolder &folder)>;
    void checkTargetsWith(TargetCheck check) { targetCheck_ = std::move(check); }
    const TargetCheck &targetCheck() const { return targetCheck_; }
    // A destination folder the protection check allowed during this scan: its verdict stands for
    // the scan's later files (each file's own target is still checked).
    bool isAllowedFolder(const QString &folder) const { return allowedFolders_.contains(folder); }
    void noteAllowedFolder(const QString &folder) { allowedFolders_.insert(folder); }
    void setCompanion(Companion companion) { companion_ = std::move(companion); }
    // The state of the protection check (its rules, the mounts) as a stamp that changes with it. A
    // batch runs only while the stamp is the one its first move was judged under; otherwise each
    // move is checked again on its own road. Without one, the caller judged each move afresh.
    using JudgementStamp = std::function<uint64_t()>;
    void stampJudgementsWith(JudgementStamp stamp) { judgementStamp_ = std::move(stamp); }
    bool isEmpty() const { return gathered_.isEmpty(); }
    // Takes the outcome of the batches renamed since (waiting for the oldest only when
    // kMaxInFlight are under way), opens the gathered moves' intents with their records, then
    // starts renaming the gathered moves; with none gathered, finishes.
    Run run();
    // Waits for the last renames and stores their records.
    Run finish();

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
    // Whether the protection check is in the state the gathered moves were judged under.
    bool judgementsStand() const;
    // Whether the folder names of the gathered moves still lead to the folders opened for them;
    // forgets those that do not, so they are opened anew for the files to come.
    bool foldersUnchanged();
    // Hands every gathered move back to the per-file road.
    void handBackAll(Run &run);
    // Starts renaming the gathered moves, whose intents are open: once the log is flushed, when
    // there is one to flush, or not at all when it cannot be.
    void startRenames(const QList<FileIntent> &opened, std::shared_ptr<const platform::DurableFile> log);
    // Takes the outcome of batches renamed, oldest first: each made rename waits, with its record,
    // for the next journal; each failed one is handed back and its intent closed with the next
    // write. Batches still being renamed are waited for as asked: not at all, for the oldest
    // only, or for all.
    enum class Collect { doneOnly, waitingForOne, all };
    void collectRenames(Run &run, Collect collect);
    void collectOldestRenames(Run &run);
    // One journal transaction: the intents opened, the records stored, and the companion's writes.
    // Answers the log to flush before the renames, as IntentRepository::openBatch does.
    std::shared_ptr<const platform::DurableFile> journal(QList<FileIntent> &opening, QList<OperationLog> &settling);

    ActionExecutor &executor_;
    IntentRepository &intents_;
    QList<BatchedMove> gathered_;
    // The folder entered, the parent of the gathered moves, and where it was opened.
    QString folder_;
    std::shared_ptr<const platform::OpenedFolder> source_;
    // The scan's destination folders, by the name its moves give them, each opened once.
    std::map<QString, std::shared_ptr<const platform::OpenedFolder>> destinations_;
    // Those of the gathered moves.
    QSet<QString> batchDestinations_;
    QElapsedTimer age_;
    // The moves being renamed, the intent of each, and which renames were made.
    struct InFlight {
        QList<BatchedMove> moves;
        QList<int64_t> intentIds;
        QFuture<QList<bool>> made;
    };
    // Oldest first, at most kMaxInFlight.
    std::deque<InFlight> inFlight_;
    // The records of the batches renamed since the last journal, each naming its intent.
    QList<OperationLog> renamed_;
    QSet<QString> allowedFolders_;
    TargetCheck targetCheck_;
    Companion companion_;
    JudgementStamp judgementStamp_;
    uint64_t judgedUnder_ = 0;
    // One thread renames, so a batch's renames are made in order, after those of the batch before.
    QThreadPool renamer_;
};

} // namespace quillmarsh
