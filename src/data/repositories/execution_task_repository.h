#pragma once

#include "data/models/operation_log.h"
#include "data/models/task_audit.h"
#include "data/models/task_rollback_attempt.h"
#include "data/services/store/store.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmarsh {

// Access to the task audits and rollback attempts of the open store; holds nothing but the store.
class ExecutionTaskRepository {
public:
    static constexpr int kAuditListLimit = 1000;

    explicit ExecutionTaskRepository(Store &store) : store_(store) {}

    // Inserts, or replaces the audit with its id; another audit with the same taskId is replaced.
    void saveTaskAudit(TaskAudit &audit);
    // Stores how the owner's task ended (its status, error and end) over its stored audit, which
    // is not read: the ids its steps added stay.
    void closeTaskAudit(const QString &taskId, const QString &uid, const QString &status,
                        const std::optional<QString> &errorMessage, const DateTime &completedAt);
    // The owner's audit with exactly this task id.
    std::optional<TaskAudit> getTaskAudit(const QString &taskId, const QString &uid);
    // The owner's newest audits by createdAt, at most 1000.
    QList<TaskAudit> listTaskAudits(const QString &uid);
    // The operation log ids of the audit, in order.
    std::vector<int64_t> readOperationLogIds(const TaskAudit &audit) const;
    // Integers of a JSON array text; undecodable text gives an empty list and one developer log line.
    static std::vector<int64_t> _readIntList(const QString &text);
    void saveRollbackAttempt(TaskRollbackAttempt &attempt);

    // The status of an audit stored before its task's first step and not closed yet.
    static constexpr const char *kRunning = "running";
    // Called inside the write transaction that stores the record: adds the record's id to the
    // audit of its task (OperationLog::taskId), so no step is ever stored outside its task. A
    // record of no task, or of a task without an audit, changes nothing.
    void addToTask(const OperationLog &record);
    // The same for a record removed again (a rename that did not take place).
    void removeFromTask(const OperationLog &record);
    // Closes every audit a killed run left "running": status "failed", the reason, and the ids it
    // holds. Answers how many it closed.
    int closeInterruptedAudits();
    // Closes the task's audit when it is still "running", as the step it held left it: "completed"
    // with the records in it, else as closeInterruptedAudits does. For a task whose last step was
    // settled after its run (IntentRecovery::settleLeftOpen).
    void closeRunningAudit(const QString &taskId);

private:
    // Rewrites the id list of the record's task audit, when there is one, through change.
    template <typename Change> void changeTaskIds(const OperationLog &record, Change change);
    // Inside a transaction: stores the running audit as closed, its step count from its ids.
    void storeClosed(TaskAudit &audit, const QString &status, const std::optional<QString> &errorMessage);

    Store &store_;
};

} // namespace quillmarsh
