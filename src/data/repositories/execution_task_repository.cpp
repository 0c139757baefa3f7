/*
 * Keeps each task audit in step with the operation log records of its task. The ids of those
 * records are held as JSON text in the audit, so a change reads the list, edits it and writes the
 * audit back with a step count taken from the list's length. addToTask, removeFromTask and
 * storeClosed open no transaction themselves and rely on their caller's. An audit still "running"
 * can be closed without its task's own result, and closeRunningAudit then judges by the ids it
 * holds.
 */
#include "data/repositories/execution_task_repository.h"

#include "core/app_logger.h"
#include "data/models/task_record_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quillmarsh {

namespace {

const QString kCutShort = QStringLiteral("The task was cut short before it finished.");

} // namespace

void ExecutionTaskRepository::saveTaskAudit(TaskAudit &audit) {
    store_.write([&] { store_.taskAudits().put(audit); });
}

void ExecutionTaskRepository::closeTaskAudit(const QString &taskId, const QString &uid, const QString &status,
                                             const std::optional<QString> &errorMessage,
                                             const DateTime &completedAt) {
    // Task id and owner must both match, so closing one user's task leaves another user's audit
    // alone.
    const SqlFilter task = SqlFilter().equals("taskId", taskId).equals("uid", uid);
    store_.write([&] {
        if (errorMessage) {
            store_.taskAudits().update("\"status\" = ?, \"latestErrorMessage\" = ?, \"completedAt\" = ?",
                                       {status, *errorMessage, completedAt.utcMicros()}, task);
        } else {
            // Without an error the column is set to NULL, so a message from an earlier state does
            // not remain.
            store_.taskAudits().update("\"status\" = ?, \"latestErrorMessage\" = NULL, \"completedAt\" = ?",
                                       {status, completedAt.utcMicros()}, task);
        }
    });
}

std::optional<TaskAudit> ExecutionTaskRepository::getTaskAudit(const QString &taskId, const QString &uid) {
    return store_.taskAudits().first(SqlFilter().equals("taskId", taskId).equals("uid", uid));
}

QList<TaskAudit> ExecutionTaskRepository::listTaskAudits(const QString &uid) {
    // The id breaks ties between audits with equal createdAt, which keeps the order and the cut at
    // the limit stable.
    return store_.taskAudits().select(
        SqlFilter().equals("uid", uid).orderBy("\"createdAt\" DESC, \"id\" DESC").limit(kAuditListLimit));
}

std::vector<int64_t> ExecutionTaskRepository::readOperationLogIds(const TaskAudit &audit) const {
    return _readIntList(audit.operationLogIdsJson);
}

std::vector<int64_t> ExecutionTaskRepository::_readIntList(const QString &text) {
    QString error;
    std::vector<int64_t> ids = readIntList(text, &error);
    if (!error.isEmpty()) {
        AppLogger::debug(QStringLiteral("ExecutionTaskRepository"),
                         QStringLiteral("解析操作日志 ID 列表失败: ") + error);
    }
    return ids;
}

void ExecutionTaskRepository::saveRollbackAttempt(TaskRollbackAttempt &attempt) {
    store_.write([&] { store_.taskRollbackAttempts().put(attempt); });
}

template <typename Change>
void ExecutionTaskRepository::changeTaskIds(const OperationLog &record, Change change) {
    if (!record.taskId || record.taskId->isEmpty()) {
        return;
    }
    // Looked up by task id alone, which is enough because saving an audit replaces another one
    // with the same task id.
    std::optional<TaskAudit> audit = store_.taskAudits().first(SqlFilter().equals("taskId", *record.taskId));
    if (!audit) {
        return;
    }
    std::vector<int64_t> ids = readOperationLogIds(*audit);
    // The change may edit both the ids and the audit's other fields; the list and the count are
    // rewritten from its result. Adding 9 to [4,7] gives the text "[4,7,9]" and a count of 3.
    change(ids, *audit);
    audit->operationLogIdsJson = QString::fromStdString(nlohmann::json(ids).dump());
    audit->executedStepCount = static_cast<int64_t>(ids.size());
    store_.taskAudits().put(*audit);
}

void ExecutionTaskRepository::addToTask(const OperationLog &record) {
    changeTaskIds(record, [&](std::vector<int64_t> &ids, TaskAudit &audit) {
        // A record whose id is already listed is not added twice, and latestOperationAt then keeps
        // its value.
        if (std::find(ids.cbegin(), ids.cend(), record.id) == ids.cend()) {
            ids.push_back(record.id);
            audit.latestOperationAt = record.timestamp;
        }
    });
}

void ExecutionTaskRepository::removeFromTask(const OperationLog &record) {
    // An id that is not in the list changes nothing; latestOperationAt is left as it was even when
    // the id is removed.
    changeTaskIds(record, [&](std::vector<int64_t> &ids, TaskAudit &) { std::erase(ids, record.id); });
}

int ExecutionTaskRepository::closeInterruptedAudits() {
    return store_.write([&] {
        QList<TaskAudit> open =
            store_.taskAudits().select(SqlFilter().equals("status", QString::fromLatin1(kRunning)));
        for (TaskAudit &audit : open) {
            storeClosed(audit, QStringLiteral("failed"), kCutShort);
        }
        return static_cast<int>(open.size());
    });
}

void ExecutionTaskRepository::closeRunningAudit(const QString &taskId) {
    store_.write([&] {
        // The status is part of the lookup, so an audit that was already closed keeps its result.
        std::optional<TaskAudit> audit = store_.taskAudits().first(
            SqlFilter().equals("taskId", taskId).equals("status", QString::fromLatin1(kRunning)));
        if (!audit) {
            return;
        }
        // Text that cannot be decoded reads as an empty list, so such an audit ends as "failed"
        // too.
        if (readOperationLogIds(*audit).empty()) {
            storeClosed(*audit, QStringLiteral("failed"), kCutShort);
        } else {
            storeClosed(*audit, QStringLiteral("completed"), std::nullopt);
        }
    });
}

void ExecutionTaskRepository::storeClosed(TaskAudit &audit, const QString &status,
                                          const std::optional<QString> &errorMessage) {
    audit.status = status;
    audit.latestErrorMessage = errorMessage;
    audit.executedStepCount = static_cast<int64_t>(readOperationLogIds(audit).size());
    audit.completedAt = DateTime::now();
    store_.taskAudits().put(audit);
}

} // namespace quillmarsh
