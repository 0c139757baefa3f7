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
#include "data/services/store/sqlite_connection.h"
#include "data/services/store/sqlite_transaction.h"
#include "data/services/store/wal_checkpointer.h"
#include "platform/durable_file.h"

#include <QList>
#include <QString>

#include <functional>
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
    // How long a statement waits for a lock another connection holds.
    static constexpr int kBusyTimeoutMs = 5000;
    // SQL function: whether the first text contains the second, ignoring case (full Unicode folding),
    // for the "contains" filters, where LIKE would treat "%" and "_" in the user's text as wildcards.
    static constexpr const char *kContainsIgnoringCase = "quillmarsh_contains_ci";

    // Opens (or creates) the file, applies the open settings and creates missing tables, columns
    // and indexes. Nothing is compacted.
    explicit Store(const QString &filePath);
    ~Store();

    Collection<Rule> rules() { return Collection<Rule>(db_); }
    Collection<OperationLog> operationLogs() { return Collection<OperationLog>(db_); }
    Collection<PendingExecutionTask> pendingExecutionTasks() { return Collection<PendingExecutionTask>(db_); }
    Collection<TaskAudit> taskAudits() { return Collection<TaskAudit>(db_); }
    Collection<TaskRollbackAttempt> taskRollbackAttempts() { return Collection<TaskRollbackAttempt>(db_); }
    Collection<RetryTask> retryTasks() { return Collection<RetryTask>(db_); }
    Collection<FileSnapshot> fileSnapshots() { return Collection<FileSnapshot>(db_); }
    Collection<ActivityRecord> activityRecords() { return Collection<ActivityRecord>(db_); }
    Collection<FileIntent> fileIntents() { return Collection<FileIntent>(db_); }

    // Runs `work` in one write transaction: all of it is stored, or nothing when it throws.
    template <typename F> auto write(F &&work) {
        SqliteTransaction transaction(db_);
        if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
            work();
            transaction.commit();
        } else {
            auto result = work();
            transaction.commit();
            return result;
        }
    }

    // The same, its commit reaching the disk before it answers (the store otherwise lets the
    // last commits wait for a checkpoint): for what must survive a power cut, not only a kill.
    template <typename F> auto syncedWrite(F &&work) {
        const SyncedCommits synced(db_);
        return write(std::forward<F>(work));
    }

    // The same, but its commit is made durable by whoever flushes the log this answers, from any
    // thread, before anything counts on it having reached the disk; so the writing thread does
    // not wait for the disk. When the log cannot be opened the commit is synced here and nothing
    // is answered.
    template <typename F> std::shared_ptr<const platform::DurableFile> writeFlushedLater(F &&work) {
        std::shared_ptr<const platform::DurableFile> log = platform::DurableFile::open(logPath_);
        if (!log) {
            syncedWrite(std::forward<F>(work));
            return nullptr;
        }
        write(std::forward<F>(work));
        return log;
    }

    // Called as each transaction that wrote to the rule table (rules of any kind) commits, so
    // that copies of rules kept in memory are read again. A listener must not use the store: it
    // runs inside the commit; it may only note that its copy is stale.
    using RuleWriteListener = std::function<void()>;
    void addRuleWriteListener(RuleWriteListener listener);

    SqliteConnection &connection() { return db_; }

private:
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

    SqliteConnection db_;
    // The write-ahead log beside the file.
    QString logPath_;
    WalCheckpointer checkpointer_;
    bool rulesWritten_ = false;
    QList<RuleWriteListener> ruleWriteListeners_;
};

} // namespace quillmarsh
