#pragma once

#include "data/models/file_intent.h"
#include "data/models/operation_log.h"
#include "data/repositories/batch_journal.h"
#include "platform/opened_folder.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QThreadPool>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace quillmarsh {

class ActionExecutor;
class IntentRepository;
class ProtectionStamp;
class Store;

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
// The journals are written on a thread of their own, through a connection of their own to the
// store, and the renames are made on another, while the scan judges and plans the files of the
// next batches: each batch is journalled (its intents synced to the disk) and then renamed, after
// the batch before; its records go with the first journal handed over after its renames are done
// (finish awaits them), and the scan hears of them when that journal is done. Batches done are
// collected without waiting for the next one, as each file comes (collect) and on a short timer
// between files: the loop fuse learns of a target as its rename is found done, and records that no
// journal is under way to carry go in one of their own, so the run log keeps up with the disk.
// The source folder and each destination folder are opened once (links followed) and the renames
// are made through them, so a folder swapped for a link after it was opened cannot lead a rename
// anywhere else. Each file's record lock is asked for just before its rename (an editor's mark is
// looked up as the file joins). A move whose file is locked or whose rename fails is handed back,
// unchanged, to the per-file road, which decides again (the lock, a name taken meanwhile, a folder
// gone) and records what it does; so are all the moves of a batch whose journal could not be
// written, or whose folders are no longer the ones their names lead to (swapped, or reached
// through a new link), and the moves of a batch not yet renamed when the protection rules change.
// A run cut short leaves the intents of at most kMaxInFlight + 1 batches, which the recovery pass
// settles by the disk (settle()). The owner awaits finish() before it lets the batch go, on every
// road out: the batch cannot wait as it goes.
class ScanMoveBatch {
public:
    // Enough moves that the synced commit is a small part of each, few enough that the last
    // batches, which the scan waits for at its end, are short, and that a folder's progress and
    // the run log move on in steps a user can follow.
    static constexpr qsizetype kMaxMoves = 128;
    // A batch older than this runs, so the run log stays live on a slow disk.
    static constexpr std::chrono::milliseconds kMaxAge{100};
    // Batches handed over and not yet heard back from; the scan awaits the oldest before it hands
    // over another.
    static constexpr size_t kMaxInFlight = 2;
    // How often batches done are looked for while the scan is busy with a file: well within the
    // time a watcher takes to hand a moved file to a rule (its size must first be seen stable).
    static constexpr std::chrono::milliseconds kCollectEvery{50};

    // A move whose record is stored.
    struct Settled {
        QString sourcePath;
        int64_t recordId = 0;
    };
    // What running a batch did: the moves whose records were stored since, and the source paths
    // of moves handed back to the per-file chain (of the batches heard back from, whose rename
    // was not made or whose journal failed, then of this batch when its judgements or folders no
    // longer stand).
    struct Run {
        QList<Settled> settled;
        QStringList handedBack;
        // Why the last records could not be stored (finish), when they could not: the caller raises
        // it once the moves handed back have taken their own road. Those moves were made; their
        // intents are settled as the store can next be written (settleWhenWritable).
        std::exception_ptr unstored;
    };

    // Asked, as each batch's journal is handed over, what must be stored with the moves it opens
    // and the records it stores; the answer is written in the journal's transaction, after its
    // records and intents, on the journalling thread.
    using Companion =
        std::function<BatchJournal::Alongside(const QList<FileIntent> &opening, const QList<OperationLog> &settling)>;

    ScanMoveBatch(ActionExecutor &executor, IntentRepository &intents);
    // Waits for the journalling and renaming threads to end; stores nothing (finish does).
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
    // the scan's later files (each file's own target is still checked) while the protection check
    // stays in the state it was given in (its judgement stamp); a change of rules or mounts drops
    // every verdict kept.
    bool isAllowedFolder(const QString &folder) const;
    void noteAllowedFolder(const QString &folder);
    void setCompanion(Companion companion) { companion_ = std::move(companion); }
    // The state of the protection check (its rules, the mounts) as a stamp that changes with it:
    // the stamp its answers are given under now, and the stamp in force, which leaves that value as
    // soon as a rule may have changed. A batch's moves are renamed only while the stamp in force is
    // the one its first move was judged under, looked at before each rename on the renaming thread;
    // the moves not renamed once it moved go their own road and are checked again. Without a stamp,
    // the caller judged each move afresh.
    using JudgementStamp = std::function<uint64_t()>;
    void stampJudgementsWith(JudgementStamp givenUnder, std::shared_ptr<const ProtectionStamp> inForce) {
        judgementStamp_ = std::move(givenUnder);
        stampInForce_ = std::move(inForce);
    }
    bool isEmpty() const { return gathered_.isEmpty(); }
    // Whether a batch handed over is still being journalled or renamed; one done may not have been
    // heard back from yet.
    bool isUnderWay() const;
    // Leaves the moves gathered and not handed over where they are: none is journalled or renamed.
    void leaveGathered() { gathered_.clear(); }
    // What the batches done since the last call settled or handed back, waited for not at all (the
    // timer's findings included); hands the records waiting to a journal of their own when no
    // batch is under way, nor gathered and due soon, to carry them.
    Run collect();
    // Takes the outcome of the batches done since (awaiting the oldest only when kMaxInFlight
    // are under way, and with what collect has not handed out yet), then hands the gathered
    // moves, with the records waiting, to the journalling and renaming threads; with none
    // gathered, finishes.
    QCoro::Task<Run> run();
    // Awaits the last renames and stores their records; when they cannot be stored, says why
    // (Run::unstored) and leaves them to settleWhenWritable. Moves gathered and not run are left
    // where they are.
    QCoro::Task<Run> finish();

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
    // The state of the protection check now (0 without a stamp).
    uint64_t stampNow() const { return judgementStamp_ ? judgementStamp_() : 0; }
    // Whether the protection rules in force are those the gathered moves were judged under.
    bool judgementsStand() const;
    // Whether the folder names of the gathered moves still lead to the folders opened for them;
    // forgets those that do not, so they are opened anew for the files to come.
    bool foldersUnchanged();
    // Hands every gathered move back to the per-file road.
    void handBackAll(Run &run);
    // The intents of the renames whose records wait are settled as the recovery pass settles them
    // (IntentRecovery::settleLeftOpen), as soon as the store takes a write.
    void settleWhenWritable();
    // The connection the journalling thread writes through, opened as the first batch is handed
    // over.
    Store &journalStore();
    // Hands the journal of the moves and the records waiting to the journalling thread, and the
    // moves to the renaming thread, which renames them once the journal is written; the moves are
    // taken out of the list. When the journal's connection cannot be opened, it throws and takes
    // nothing.
    void handOver(QList<BatchedMove> &moves);
    void handOver() { handOver(gathered_); }
    // Hands the records waiting to a journal of their own; when it cannot be handed over, they wait
    // for the next.
    void handOverRecordsAlone();
    // Collects the batches done (for collect and the timer) into collected_, then hands the records
    // waiting to a journal of their own when no batch is under way, nor gathered and younger than
    // kMaxAge. A journal that fails leaves its records waiting for the next.
    void collectFinished();
    // The store's background writer, for a clear of its records: collects the batches done, hands
    // the records waiting to a journal of their own and answers every journal under way. The clear
    // awaits them holding nothing of the batch, and asks again by the writer's key.
    QList<QFuture<void>> journalsForClear();
    // What the two threads are handed: the journal's rows, and the renames made once it is written.
    struct JournalWork;
    struct RenameWork;
    struct Journalled;
    QFuture<Journalled> journalThenRename(Store &store, JournalWork journal, RenameWork renames);
    // Takes the outcome of the batches done, oldest first, into collected_: the records stored are
    // settled; each rename made waits, with its record, for the next journal; each failed one is
    // handed back and its intent closed with the next write. A batch awaited stays in flight until
    // it is collected, so that a clear of the store's records awaits it too.
    void collectDone();
    void collectOldestRenames();
    // Awaits the oldest batch under way, then collects what is done.
    QCoro::Task<> oldestDone();
    QCoro::Task<> everyBatchDone();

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
    // What the two threads did with a batch: the ids written back into the intents its journal
    // opened and the records it stored, and which renames were made; or why its journal could
    // not be written, when nothing was stored or renamed.
    struct Journalled {
        std::exception_ptr failure;
        QList<FileIntent> opened;
        QList<OperationLog> stored;
        QList<bool> made;
    };
    struct InFlight {
        QList<BatchedMove> moves;
        QFuture<Journalled> done;
    };
    // Oldest first, at most kMaxInFlight.
    std::deque<InFlight> inFlight_;
    // The records of the batches renamed since the last journal was handed over, each naming its
    // intent.
    QList<OperationLog> renamed_;
    QSet<QString> allowedFolders_;
    // The judgement stamp the allowed folders were judged under.
    uint64_t allowedUnder_ = 0;
    TargetCheck targetCheck_;
    Companion companion_;
    JudgementStamp judgementStamp_;
    std::shared_ptr<const ProtectionStamp> stampInForce_;
    uint64_t judgedUnder_ = 0;
    // What was collected, until collect, run or finish hands it out.
    Run collected_;
    // Why the last journal that failed could not be written: the reason finish gives when the
    // records it carried cannot be stored.
    std::exception_ptr lastJournalFailure_;
    // Runs while batches are under way or records wait for a journal.
    QTimer collector_;
    // The key of this batch among the store's background writers.
    int writerKey_ = 0;
    // Used by the journalling thread only, and closed after it.
    std::unique_ptr<Store> journalStore_;
    // One thread journals and one renames, so batches are journalled in order and renamed in
    // order, a batch's renames after its journal and after those of the batch before, while the
    // next batch's journal is written.
    QThreadPool journaller_;
    QThreadPool renamer_;
};

} // namespace quillmarsh
