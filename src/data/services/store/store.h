#pragma once

#include "data/models/activity_record.h"
#include "data/models/file_snapshot.h"
#include "data/models/operation_log.h"
#include "data/models/pending_execution_task.h"
#include "data/models/retry_task.h"
#include "data/models/rule.h"
#include "data/models/task_audit.h"
#include "data/models/task_rollback_attempt.h"
#include "data/services/store/codecs/file_record_codecs.h"
#include "data/services/store/codecs/operation_log_codec.h"
#include "data/services/store/codecs/rule_codec.h"
#include "data/services/store/codecs/task_record_codecs.h"
#include "data/services/store/collection.h"
#include "data/services/store/gate_pause.h"
#include "data/services/store/late_writes.h"
#include "data/services/store/sqlite_connection.h"
#include "data/services/store/sqlite_transaction.h"
#include "data/services/store/wal_checkpointer.h"
#include "data/services/store/write_gate.h"

#include <QDeadlineTimer>
#include <QFuture>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

namespace quillmarsh {

// The open database with its nine collections. Repositories hold a reference to it; it is never
// closed while the process runs.
class Store {
public:
    // Largest size the file may grow to.
    static constexpr int64_t kMaxSizeBytes = 1024LL * 1024 * 1024;
    // How long a statement waits for a lock another connection holds. A write transaction on the
    // event loop's thread does not wait that long (SqliteTransaction, awaitedWrite).
    static constexpr std::chrono::milliseconds kBusyTimeout{5000};
    // SQL function: whether the first text contains the second, ignoring case (full Unicode folding),
    // for the "contains" filters, where LIKE would treat "%" and "_" in the user's text as wildcards.
    static constexpr const char *kContainsIgnoringCase = "quillmarsh_contains_ci";

    // Opens (or creates) the file, applies the open settings and creates missing tables, columns
    // and indexes. Nothing is compacted.
    explicit Store(const QString &filePath);
    ~Store();

    // Another connection to the same file, with the same settings, for a thread of its own (a
    // connection is used by one thread at a time). It shares this one's WriteGate: a transaction of
    // either waits for the other's in flight and never takes it for another program's lock.
    std::unique_ptr<Store> anotherConnection() const;

    Collection<Rule> rules() { return Collection<Rule>(db_); }
    Collection<OperationLog> operationLogs() { return Collection<OperationLog>(db_); }
    Collection<PendingExecutionTask> pendingExecutionTasks() { return Collection<PendingExecutionTask>(db_); }
    Collection<TaskAudit> taskAudits() { return Collection<TaskAudit>(db_); }
    Collection<TaskRollbackAttempt> taskRollbackAttempts() { return Collection<TaskRollbackAttempt>(db_); }
    Collection<RetryTask> retryTasks() { return Collection<RetryTask>(db_); }
    Collection<FileSnapshot> fileSnapshots() { return Collection<FileSnapshot>(db_); }
    Collection<ActivityRecord> activityRecords() { return Collection<ActivityRecord>(db_); }
    Collection<FileIntent> fileIntents() { return Collection<FileIntent>(db_); }

    // Runs `work` in one write transaction: all of it is stored, or nothing when it throws. The
    // lock is waited for as SqliteTransaction says: on the event loop's thread a lock another
    // program holds fails it at once with StoreBusyError.
    template <typename F> auto write(F &&work) {
        SqliteTransaction transaction(db_);
        return commitAfter(transaction, work);
    }

    // The same for a coroutine on the event loop's thread: the lock is awaited at the loop's own
    // level, in short tries with the loop running between them (a pause ended early once the gate
    // is let go: GatePause), for at most
    // SqliteTransaction::kEventLoopLockWait (then StoreBusyError); the other threads of this process
    // let it go first meanwhile (WriteGate::Ahead). Once it is held, `work` runs at
    // once, synchronously, and is committed: nothing else runs between the lock and the commit.
    // `work` is kept until then; what it refers to must live as long. It captures by reference
    // only: GCC 12 destroys a closure built inside a co_await twice, which only a trivially
    // destructible closure survives.
    template <typename F> auto awaitedWrite(F work) -> QCoro::Task<std::invoke_result_t<F &>> {
        static_assert(std::is_trivially_destructible_v<F>, "capture by reference only");
        const QDeadlineTimer deadline(SqliteTransaction::kEventLoopLockWait);
        // Between the tries too, so that the other threads' transactions cannot keep it out.
        const WriteGate::Ahead ahead(db_.writeGate().get());
        std::unique_ptr<SqliteTransaction> transaction;
        for (;;) {
            GatePause pause(db_.writeGate().get(), SqliteTransaction::kLockPause);
            if ((transaction = SqliteTransaction::tryOpen(db_))) {
                break;
            }
            if (deadline.hasExpired()) {
                SqliteTransaction::throwBusy(db_);
            }
            QCoro::Task<void> pausing = pause.elapsed();
            co_await pausing;
        }
        co_return commitAfter(*transaction, work);
    }

    // The same, its commit reaching the disk before it answers (the store otherwise lets the
    // last commits wait for a checkpoint): for what must survive a power cut, not only a kill.
    template <typename F> auto syncedWrite(F &&work) {
        const SyncedCommits synced(db_);
        return write(std::forward<F>(work));
    }

    // Runs `work` in one write transaction only where the gate and the lock are free now (one
    // brief try): false, having done nothing, where another thread's transaction or another
    // program holds them. For a write that may as well come later and must not keep the event
    // loop's thread waiting.
    template <typename F> bool writeIfFree(F &&work) {
        const std::unique_ptr<SqliteTransaction> transaction = SqliteTransaction::tryOpen(db_);
        if (!transaction) {
            return false;
        }
        commitAfter(*transaction, work);
        return true;
    }

    // A turn of the event loop's thread on this store's write gate, awaited at the loop's own level
    // like awaitedWrite's lock: the writes of a synchronous stretch made within it never wait for
    // a transaction of another thread (the batch journal's). A lock another program holds is still
    // found by each write. StoreBusyError when the gate stayed held for
    // SqliteTransaction::kEventLoopLockWait. Nothing may await the other threads' writes within it.
    QCoro::Task<WriteTurn> awaitWriteTurn();

    // Called as each transaction that wrote to the rule table (rules of any kind) commits, so
    // that copies of rules kept in memory are read again. A listener must not use the store: it
    // runs inside the commit; it may only note that its copy is stale.
    using RuleWriteListener = std::function<void()>;
    void addRuleWriteListener(RuleWriteListener listener);

    // Work that stores through another connection on this one's behalf, on a thread of its own
    // (a scan's batch journals): settleNow hands what waits to be stored to that thread and answers
    // the writes it has under way. A clear of the store's records settles every one first, so none
    // of their writes lands after it. Added and removed on the thread that owns this connection;
    // the key removes it.
    using BackgroundWriter = std::function<QList<QFuture<void>>()>;
    int addBackgroundWriter(BackgroundWriter settleNow);
    void removeBackgroundWriter(int key);
    // Awaits the writes each writer answers, then asks it once more and awaits those too: what
    // the first writes finished may leave more to store (a batch's renames leave their records for
    // its next journal). A writer is looked up by its key after every wait, and nothing else of it
    // is held across one: it may end meanwhile, having stored what it had.
    QCoro::Task<> settleBackgroundWriters();

    SqliteConnection &connection() { return db_; }

    // Writes this store refused when they were due, tried again until it takes them (LateWrites);
    // made on first use, on the thread that uses it.
    LateWrites &lateWrites();

private:
    // Opens the connection with the store's settings; the tables are made by the caller.
    struct TablesMade {};
    Store(const QString &filePath, std::shared_ptr<WriteGate> writeGate, TablesMade);
    void createTables();

    // Commits are synced while it lives.
    class SyncedCommits {
    public:
        explicit SyncedCommits(SqliteConnection &db);
        ~SyncedCommits();
        SyncedCommits(const SyncedCommits &) = delete;
        SyncedCommits &operator=(const SyncedCommits &) = delete;

    private:
        SqliteConnection &db_;
    };

    void watchRuleWrites();

    template <typename F> static auto commitAfter(SqliteTransaction &transaction, F &work) {
        if constexpr (std::is_void_v<std::invoke_result_t<F &>>) {
            work();
            transaction.commit();
        } else {
            auto result = work();
            transaction.commit();
            return result;
        }
    }

    SqliteConnection db_;
    QString filePath_;
    WalCheckpointer checkpointer_;
    bool rulesWritten_ = false;
    QList<RuleWriteListener> ruleWriteListeners_;
    std::map<int, BackgroundWriter> backgroundWriters_;
    int nextBackgroundWriter_ = 0;
    std::unique_ptr<LateWrites> lateWrites_;
};

} // namespace quillmarsh
