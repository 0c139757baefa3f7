#pragma once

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
    // The owner's audit with exactly this task id.
    std::optional<TaskAudit> getTaskAudit(const QString &taskId, const QString &uid);
    // The owner's newest audits by createdAt, at most 1000.
    QList<TaskAudit> listTaskAudits(const QString &uid);
    // The operation log ids of the audit, in order.
    std::vector<int64_t> readOperationLogIds(const TaskAudit &audit) const;
    // Integers of a JSON array text; undecodable text gives an empty list and one developer log line.
    static std::vector<int64_t> _readIntList(const QString &text);
    void saveRollbackAttempt(TaskRollbackAttempt &attempt);

private:
    Store &store_;
};

} // namespace quillmarsh
