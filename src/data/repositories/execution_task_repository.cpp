#include "data/repositories/execution_task_repository.h"

#include "core/app_logger.h"
#include "data/models/task_record_json.h"

namespace quillmarsh {

void ExecutionTaskRepository::saveTaskAudit(TaskAudit &audit) {
    store_.write([&] { store_.taskAudits().put(audit); });
}

std::optional<TaskAudit> ExecutionTaskRepository::getTaskAudit(const QString &taskId, const QString &uid) {
    return store_.taskAudits().first(SqlFilter().equals("taskId", taskId).equals("uid", uid));
}

QList<TaskAudit> ExecutionTaskRepository::listTaskAudits(const QString &uid) {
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

} // namespace quillmarsh
