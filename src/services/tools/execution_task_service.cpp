/*
 * Shows task audits as JSON and rolls a task back by undoing its logged operations in reverse. A
 * rollback first passes the checks for an unknown, a busy and an already rolled back task, then
 * stores its start, undoes one operation at a time and finally stores the outcome in both the
 * attempt and the audit. Each undo is stored as it happens, so a rollback that was cut short can
 * be asked for again and finds the finished steps marked. The set of running task ids is shared by
 * all calls on one service object and keeps two rollbacks of one task apart.
 */
#include "services/tools/execution_task_service.h"

#include "core/user_context.h"
#include "data/models/task_record_json.h"
#include "data/models/task_rollback_attempt.h"
#include "data/services/database_service.h"
#include "services/actions/action_executor.h"
#include "services/actions/action_utils.h"
#include "services/engine/rule_engine.h"
#include "services/tool_models/mcp_tool_exception.h"

#include <QUuid>

#include <algorithm>

namespace quillmarsh {

namespace {

const QString kSystemRollback = QStringLiteral("System Rollback");
// Written by statusOf and compared in rollbackTask, where it decides whether a new request is
// answered from the stored result.
const QString kRolledBack = QStringLiteral("rolled_back");

std::string text(const QString &value) {
    return value.toStdString();
}

std::string utcText(const DateTime &value) {
    return text(value.toUtc().toIso8601String());
}

QString newAttemptId() {
    // The Id128 form has no braces or dashes, so an id is "rba_" and 32 hex digits.
    return QStringLiteral("rba_") + QUuid::createUuid().toString(QUuid::Id128);
}

// Drops the task from the running set however the rollback ends.
class RunningRollback {
public:
    // The set is held by reference and must outlive this object; the id is a copy of its own, so
    // the removal doesn't depend on the caller's string.
    RunningRollback(QSet<QString> &running, QString taskId) : running_(running), taskId_(std::move(taskId)) {
        running_.insert(taskId_);
    }
    ~RunningRollback() { running_.remove(taskId_); }
    // A copy would remove the id when it ends, while the first object's rollback is still running.
    RunningRollback(const RunningRollback &) = delete;
    RunningRollback &operator=(const RunningRollback &) = delete;

private:
    QSet<QString> &running_;
    QString taskId_;
};

// Skipped steps count against a full rollback here, but not in statusOf: 3 succeeded, 1 skipped
// and 0 failed gives the summary "partial" and the status "rolled_back".
QString summaryOf(const McpTaskRollbackResult &result) {
    if (result.succeededStepCount == 0) {
        return QStringLiteral("none");
    }
    return result.failedStepCount > 0 || result.skippedStepCount > 0 ? QStringLiteral("partial")
                                                                     : QStringLiteral("full");
}

QString statusOf(const McpTaskRollbackResult &result) {
    // Without a failure, one success is enough for "rolled_back"; no success at all, which
    // includes a task without logs, gives "not_supported". With failures, 2 succeeded and 1 failed
    // gives "partial_rolled_back", 0 succeeded and 1 failed gives "rollback_failed".
    if (result.failedStepCount == 0) {
        return result.succeededStepCount == 0 ? QStringLiteral("not_supported") : kRolledBack;
    }
    return result.succeededStepCount == 0 ? QStringLiteral("rollback_failed")
                                          : QStringLiteral("partial_rolled_back");
}

} // namespace

ExecutionTaskService::ExecutionTaskService(Store &store, ActionExecutor &executor, RuleEngine &engine)
    : store_(store), audits_(store), logs_(store), executor_(executor), engine_(engine) {}

ExecutionTaskService &ExecutionTaskService::instance() {
    // Built on the first call, which is also when the database's store, the executor and the
    // engine are fetched; the service keeps references to them.
    static ExecutionTaskService service(DatabaseService::instance().store(), ActionExecutor::instance(),
                                        RuleEngine::instance());
    return service;
}

std::optional<TaskAudit> ExecutionTaskService::getTaskAudit(const QString &taskId) {
    // The lookup carries the current uid, so the answer depends on who is signed in at the time of
    // the call.
    return audits_.getTaskAudit(taskId, UserContext::instance().uid());
}

TaskAudit ExecutionTaskService::requireTaskAudit(const QString &taskId) {
    std::optional<TaskAudit> audit = getTaskAudit(taskId);
    if (!audit) {
        throw McpToolException(404, QStringLiteral("Err_TaskNotFound"),
                               QStringLiteral("task_id does not exist."));
    }
    return std::move(*audit);
}

ToolJson ExecutionTaskService::serializeTaskAudit(const TaskAudit &audit) const {
    ToolJson json = ToolJson::object();
    json["status"] = text(audit.status);
    json["task_id"] = text(audit.taskId);
    json["pending_task_id"] = text(audit.pendingTaskId);
    json["request_id"] = text(audit.requestId);
    json["workspace_id"] = text(audit.workspaceId);
    json["entry_path"] = text(audit.entryPath);
    // An absent rule or error message is shown as null, whereas a time that isn't set has no key
    // at all.
    json["rule_uuid"] = audit.ruleUuid ? ToolJson(text(*audit.ruleUuid)) : ToolJson(nullptr);
    json["plan_snapshot"] = readJsonObject(audit.planSnapshotJson);
    json["plan_hash"] = text(audit.planHash);
    ToolJson reasons = ToolJson::array();
    for (const ToolJson &reason : readConfirmReasons(audit.confirmReasonsJson)) {
        // Each stored reason is read into its type and written out again, so the answer has the
        // form that toJson gives and not whatever the stored text holds.
        reasons.push_back(McpConfirmReason::fromJson(nlohmann::json(reason)).toJson());
    }
    json["confirm_reasons"] = std::move(reasons);
    json["operation_log_ids"] = audits_.readOperationLogIds(audit);
    json["executed_step_count"] = audit.executedStepCount;
    json["latest_error_message"] =
        audit.latestErrorMessage ? ToolJson(text(*audit.latestErrorMessage)) : ToolJson(nullptr);
    json["rollback_supported"] = audit.rollbackSupported;
    json["rollback_summary"] = text(audit.rollbackSummary);
    json["rollback_status"] = text(audit.rollbackStatus);
    json["created_at"] = utcText(audit.createdAt);
    // The keys are paired with pointers to the audit's optional times: the first dereference
    // reaches the optional, the second its value.
    for (const auto &[key, time] :
         {std::pair{"started_at", &audit.startedAt}, std::pair{"completed_at", &audit.completedAt},
          std::pair{"latest_operation_at", &audit.latestOperationAt}}) {
        if (*time) {
            json[key] = utcText(**time);
        }
    }
    json["rollback_result"] = readJsonObject(audit.rollbackResultJson);
    return json;
}

ActionType ExecutionTaskService::_parseActionType(const QString &name) {
    ActionType type = ActionType::intercept;
    return enumFromName(name, type) ? type : ActionType::intercept;
}

QCoro::Task<TaskRollbackOutcome> ExecutionTaskService::rollbackTask(QString requestId, QString taskId) {
    TaskAudit audit = requireTaskAudit(taskId);
    // There is no suspension between this check and the insertion by the guard below, so a second
    // request on the same thread can't slip in between. Only this set makes a task busy: a stored
    // "rolling_back" left by an earlier process doesn't block a new attempt.
    if (runningRollbacks_.contains(taskId)) {
        throw McpToolException(409, QStringLiteral("Err_TaskBusy"),
                               QStringLiteral("A rollback of this task is already running."));
    }
    // Only this status ends the request early; a partly rolled back, failed or unsupported task is
    // walked again.
    if (audit.rollbackStatus == kRolledBack) {
        co_return TaskRollbackOutcome{readJsonObject(audit.rollbackResultJson), true};
    }
    // The guard lives in this coroutine's frame, which is why the walk is awaited here and not
    // handed to the caller: the id stays in the set until the walk has ended or thrown.
    const RunningRollback running(runningRollbacks_, taskId);
    QCoro::Task<TaskRollbackOutcome> walk = _rollBack(std::move(requestId), std::move(audit));
    co_return co_await std::move(walk);
}

QCoro::Task<TaskRollbackOutcome> ExecutionTaskService::_rollBack(QString requestId, TaskAudit audit) {
    const std::vector<int64_t> ids = audits_.readOperationLogIds(audit);
    const QList<OperationLog> logs =
        logs_.getLogsByIds(QList<int64_t>(ids.begin(), ids.end()), UserContext::instance().uid());
    TaskRollbackAttempt attempt;
    attempt.rollbackAttemptId = newAttemptId();
    attempt.taskId = audit.taskId;
    attempt.requestId = requestId;
    attempt.startedAt = DateTime::now().toUtc();
    audit.rollbackStatus = QStringLiteral("rolling_back");
    // The start log, the attempt and the new audit status go into one write, before any file is
    // touched.
    co_await store_.awaitedWrite([&] {
        _recordStartLog(audit.taskId);
        audits_.saveRollbackAttempt(attempt);
        audits_.saveTaskAudit(audit);
    });

    McpTaskRollbackResult result;
    result.rollbackAttemptId = attempt.rollbackAttemptId;
    result.taskId = audit.taskId;
    result.rollbackSupported = audit.rollbackSupported;
    result.startedAt = attempt.startedAt;
    // Counts the logs that were found, not the ids in the audit; the step messages and the result
    // use this number.
    const int64_t total = logs.size();
    for (int64_t i = 0; i < total; ++i) {
        // Walks from the back: with 3 logs, i = 0, 1, 2 reads entries 2, 1, 0. A later operation
        // may have worked on what an earlier one left, so it has to be undone first.
        const OperationLog log = logs[total - 1 - i];
        McpRollbackStepResult step = co_await _rollbackStep(log, i, total);
        if (step.resultStatus == QStringLiteral("succeeded")) {
            ++result.succeededStepCount;
        } else if (step.resultStatus == QStringLiteral("failed")) {
            ++result.failedStepCount;
            // A failed step doesn't stop the walk. The message kept is that of the last failure
            // met, which belongs to the earliest operation in the list that failed.
            result.latestErrorMessage = step.message;
        } else {
            ++result.skippedStepCount;
        }
        result.steps.push_back(std::move(step));
    }
    result.stepCount = total;
    result.rollbackSummary = summaryOf(result);
    result.rollbackStatus = statusOf(result);
    result.completedAt = DateTime::now().toUtc();
    const QString resultText = QString::fromStdString(result.toJson().dump());

    attempt.status = result.rollbackStatus;
    attempt.completedAt = result.completedAt;
    attempt.resultJson = resultText;
    audit.rollbackStatus = result.rollbackStatus;
    audit.rollbackSummary = result.rollbackSummary;
    audit.rollbackResultJson = resultText;
    // Saves the attempt under the id it started with, now with its outcome, in the same write as
    // the audit, so that the two agree.
    co_await store_.awaitedWrite([&] {
        audits_.saveRollbackAttempt(attempt);
        audits_.saveTaskAudit(audit);
    });
    co_return TaskRollbackOutcome{result.toJson(), false};
}

QCoro::Task<McpRollbackStepResult> ExecutionTaskService::_rollbackStep(OperationLog log, int64_t index,
                                                                       int64_t total) {
    McpRollbackStepResult step = _stepResult(log, index);
    OperationLog byType = log;
    byType.actionType = _parseActionType(enumName(log.actionType));
    // The flags are set on a copy so that this record's own success and undone values can't decide
    // the check. An operation undone before is dealt with further down, where it counts as
    // succeeded and not as skipped.
    byType.success = true;
    byType.undone = false;
    if (!action_utils::canUndoAction(byType)) {
        step.restoreStrategy = QStringLiteral("not_supported");
        step.resultStatus = QStringLiteral("skipped");
        step.message = QStringLiteral("This action does not support automatic task-level rollback.");
        co_return step;
    }
    step.restoreStrategy = QStringLiteral("undo_operation");
    if (log.undone) {
        // Undone before (by a rollback cut short, or the run log): the task has what it asks for.
        step.resultStatus = QStringLiteral("succeeded");
        step.message = QStringLiteral("Already undone.");
        co_return step;
    }
    const UndoResult undo = co_await executor_.undoOperation(log);
    // Told before the store is awaited, because other work may run during that wait and the engine
    // should know of the restored file by then.
    engine_.recordUndoOf(log, undo);
    // The undone mark and the log of the step are stored together; a failed undo leaves the mark
    // unset, so a later rollback tries the operation again.
    co_await store_.awaitedWrite([&] {
        if (undo.success) {
            logs_.markUndone(log.id);
        }
        _recordStepLog(log, undo.success, undo.resultMessage, index, total);
    });
    step.resultStatus = undo.success ? QStringLiteral("succeeded") : QStringLiteral("failed");
    step.message = undo.resultMessage;
    if (!undo.success) {
        step.error = ToolJson{{"message", text(undo.resultMessage)}};
    }
    // Replaces the time set when the step was begun; skipped and already undone steps keep that
    // first time.
    step.timestamp = DateTime::now().toUtc();
    co_return step;
}

McpRollbackStepResult ExecutionTaskService::_stepResult(const OperationLog &log, int64_t index) {
    McpRollbackStepResult step;
    step.stepIndex = index;
    step.operationLogId = log.id;
    step.actionType = enumName(log.actionType);
    step.sourcePath = log.sourcePath;
    step.targetPath = log.targetPath;
    step.timestamp = DateTime::now().toUtc();
    return step;
}

void ExecutionTaskService::_recordStartLog(const QString &taskId) {
    OperationLog start;
    start.ruleName = kSystemRollback;
    start.actionType = ActionType::rollback;
    start.targetPath = QString();
    start.success = true;
    start.message = QStringLiteral("Starting rollback task: ") + taskId;
    // Called from inside the write that opens the rollback, so this entry is stored with the
    // attempt it announces.
    logs_.addLog(start);
}

void ExecutionTaskService::_recordStepLog(const OperationLog &undoneLog, bool success,
                                          const QString &undoMessage, int64_t index, int64_t total) {
    OperationLog record;
    record.ruleName = kSystemRollback;
    record.actionType = ActionType::rollback;
    record.sourcePath = undoneLog.sourcePath;
    record.targetPath = undoneLog.targetPath;
    record.success = success;
    if (!success) {
        record.errorMessage = undoMessage;
    }
    // Only the two numbers go through arg; the action name and the message are appended
    // afterwards, so a percent sign in a path or message isn't taken for a placeholder. Index 0 of
    // 3 reads "Rollback step 1/3: ".
    record.message = QStringLiteral("Rollback step %1/%2: ").arg(index + 1).arg(total) +
                     enumName(undoneLog.actionType) + QStringLiteral(" - ") + undoMessage;
    logs_.addLog(record);
}

} // namespace quillmarsh
