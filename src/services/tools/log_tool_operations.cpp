/*
 * Answers three tool requests: a page of the current user's operation log, the audit of one task,
 * and the rollback of a task. Each runs as a coroutine and hands back JSON. The log page is bound
 * to the user held by UserContext, while the task requests pass the task id on to parts_.tasks.
 * Only the rollback demands a confirmation before it starts.
 */
#include "core/user_context.h"
#include "services/tool_models/mcp_tool_exception.h"
#include "services/tools/execution_task_service.h"
#include "services/tools/tool_service.h"

#include <algorithm>

namespace quillmarsh {

namespace {

constexpr int64_t kMaxLogPage = 200;

} // namespace

QCoro::Task<ToolJson> ToolService::listLogs(int64_t limit, int64_t offset) {
    const int64_t pageSize = std::clamp<int64_t>(limit, 1, kMaxLogPage);
    const int64_t start = std::max<int64_t>(offset, 0);
    const QString uid = UserContext::instance().uid();
    LogFilter filter;
    filter.offset = start;
    // One row beyond the page is requested, which shows whether more follow: a limit of 500 is
    // clamped to 200, so 201 rows are asked for, and a 201st sets has_more without being
    // serialized.
    const QList<OperationLog> logs = logs_.getLogs(pageSize + 1, uid, filter);
    const bool hasMore = logs.size() > pageSize;
    ToolJson page = ToolJson::array();
    for (qsizetype i = 0; i < std::min<qsizetype>(logs.size(), pageSize); ++i) {
        page.push_back(_serializeLog(logs[i]));
    }
    ToolJson answer = ToolJson::object();
    answer["total"] = logs_.getLogCount(uid);
    answer["offset"] = start;
    answer["limit"] = pageSize;
    answer["has_more"] = hasMore;
    answer["logs"] = std::move(page);
    co_return answer;
}

QCoro::Task<ToolJson> ToolService::getTaskAudit(QString taskId) {
    ToolJson answer = ToolJson::object();
    answer["task"] = parts_.tasks.serializeTaskAudit(parts_.tasks.requireTaskAudit(taskId));
    co_return answer;
}

QCoro::Task<ToolJson> ToolService::rollbackTask(QString taskId, ToolGrants grants) {
    if (!grants.confirm) {
        throw McpToolException(403, QStringLiteral("ROLLBACK_CONFIRM_REQUIRED"),
                               QStringLiteral("Rollback requires --confirm"));
    }
    const QString requestId = _newUuid();
    const TaskRollbackOutcome outcome = co_await parts_.tasks.rollbackTask(requestId, taskId);
    const ToolJson &result = outcome.result;
    const auto status = result.find("rollback_status");
    // A missing or non-string status becomes "unknown", so the caller still gets an envelope.
    const QString statusWord = status != result.end() && status->is_string()
                                   ? QString::fromStdString(status->get<std::string>())
                                   : QStringLiteral("unknown");
    const QString message = outcome.alreadyRolledBack
                                ? QStringLiteral("Task already rolled back; nothing changed.")
                                : QStringLiteral("Rollback result generated.");
    co_return _envelope(requestId, QStringLiteral("actions.rollback_task"), statusWord, message, result);
}

} // namespace quillmarsh
