// Execution requests: the rule that handles a file runs for real, after its planned steps were
// judged under the confirmations the request granted; each run that reaches the engine is
// stored as a task audit, so that it can be rolled back.
#include "core/error_text.h"
#include "core/user_context.h"
#include "data/services/database_service.h"
#include "services/actions/execution_context.h"
#include "services/engine/rule_engine.h"
#include "services/tool_models/mcp_tool_exception.h"
#include "services/tools/event_hub.h"
#include "services/tools/execution_task_audit.h"
#include "services/tools/execution_task_run.h"
#include "services/tools/execution_task_service.h"
#include "services/tools/safety_policy_engine.h"
#include "services/tools/tool_json_text.h"
#include "services/tools/tool_service.h"

namespace quillmarsh {

namespace {

using tool_text::text;

const QString kExecute = QStringLiteral("actions.execute");
const QString kExecuteBatch = QStringLiteral("actions.execute_batch");
const QString kLoopGuarded = QStringLiteral(
    "Rule not executed: a rule step produced this file less than 5 s ago, and the 5 s loop guard stopped "
    "the chain. Nothing was changed.");

std::optional<QString> optionalText(const ToolJson &item, const char *key) {
    const auto found = item.find(key);
    if (found == item.end() || !found->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(found->get<std::string>());
}

bool isTrue(const ToolJson &answer, const char *key) {
    const auto found = answer.find(key);
    return found != answer.end() && found->is_boolean() && found->get<bool>();
}

// A batch grants no confirmation: an item refused for a missing one says how such a step runs.
ToolJson batchItemError(ToolJson error) {
    if (error.value("code", std::string()) == "Err_PolicyDenied") {
        error["message"] = error.value("message", std::string()) +
                           " A batch grants no confirmation: such a step runs only one file at a time, with --path "
                           "and --confirm.";
    }
    return error;
}

QString batchStatus(const ToolJson &answer) {
    if (!isTrue(answer, "success")) {
        return QStringLiteral("error");
    }
    return isTrue(answer, "executed") ? QStringLiteral("success") : QStringLiteral("skipped");
}

} // namespace

ToolJson ToolService::_buildActionPayload(bool executed, const QString &filePath, bool matched,
                                          const QString &message, const QString &requestId, bool success,
                                          const QString &workspaceId, std::optional<ToolJson> data,
                                          const std::optional<QString> &errorMessage, ToolJson extra) {
    ToolJson answer = objectWithRoom(13 + extra.size());
    answer["request_id"] = text(requestId);
    answer["tool_id"] = text(kExecute);
    answer["workspace_id"] = text(workspaceId);
    answer["file_path"] = text(filePath);
    answer["success"] = success;
    answer["matched"] = matched;
    answer["executed"] = executed;
    answer["message"] = text(message);
    if (errorMessage) {
        answer["error_message"] = text(*errorMessage);
    }
    answer["target"] = ToolJson{{"file_path", text(filePath)}};
    answer["summary"] = ToolJson{{"success", success}, {"matched", matched}, {"executed", executed}};
    if (data) {
        answer["data"] = std::move(*data);
    }
    for (auto &[key, value] : extra.get_ref<ToolJson::object_t &>()) {
        answer[key] = std::move(value);
    }
    answer["timestamp"] = text(_nowIso());
    return answer;
}

ToolJson ToolService::_serializeError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const McpToolException &refusal) {
        return ToolJson{{"code", text(refusal.code())}, {"message", text(refusal.message())}, {"details", refusal.details()}};
    } catch (...) {
        return ToolJson{{"message", text(errorText(std::current_exception()))}};
    }
}

void ToolService::_publishAccepted(const QString &action, const QString &message, const QString &requestId,
                                   const std::optional<QString> &workspaceId) {
    parts_.events.publish(
        McpEvent(action, QStringLiteral("request.accepted"), _newUuid(), message, requestId, workspaceId));
}

ToolJson ToolService::_publishCompleted(const QString &action, const QString &message, const QString &requestId,
                                        ToolJson result, const std::optional<QString> &workspaceId) {
    return _publishLending(McpEvent(action, QStringLiteral("request.completed"), _newUuid(), message, requestId,
                                    workspaceId, std::nullopt, std::move(result)));
}

ToolJson ToolService::_publishLending(McpEvent event) {
    parts_.events.publish(event);
    return std::move(*event.result);
}

void ToolService::_publishFailed(const QString &action, const ToolJson &error, const QString &message,
                                 const QString &requestId, const std::optional<QString> &workspaceId) {
    parts_.events.publish(McpEvent(action, QStringLiteral("request.failed"), _newUuid(), message, requestId,
                                   workspaceId, std::nullopt, std::nullopt, error));
}

QCoro::Task<ToolJson> ToolService::execute(QString filePath, std::optional<QString> ruleUuid,
                                           McpExecutionConfirmations confirmations) {
    // Named, not temporaries: GCC 12 destroys a temporary argument of a co_await twice.
    const std::optional<QString> newRequestId;
    const ToolJson answer = co_await _executeSingle(confirmations, filePath, true, newRequestId, ruleUuid);
    co_return answer;
}

QCoro::Task<ToolJson> ToolService::_executeSingle(McpExecutionConfirmations confirmations, QString filePath,
                                                  bool publishEvents, std::optional<QString> requestId,
                                                  std::optional<QString> ruleUuid,
                                                  TaskAuditLedger *ledger) {
    const FileHandle file(_normalizePath(filePath));
    const QList<Rule> userRules = _userRules();
    const McpWorkspaceDefinition workspace = co_await _ensureWorkspaceForPath(file, userRules);
    const QString id = requestId.value_or(_newUuid());
    if (publishEvents) {
        _publishAccepted(kExecute, QStringLiteral("Rule execution request accepted"), id, workspace.id);
    }
    std::exception_ptr failure;
    ToolJson answer;
    try {
        answer = co_await _runRequest(confirmations, file, workspace, id, ruleUuid, userRules, ledger);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (publishEvents) {
            _publishFailed(kExecute, _serializeError(failure), QStringLiteral("Rule execution failed"), id,
                           workspace.id);
        }
        std::rethrow_exception(failure);
    }
    if (!publishEvents) {
        co_return answer;
    }
    if (!isTrue(answer, "matched")) {
        answer = _publishCompleted(kExecute, QStringLiteral("No rule matched, execution ended"), id,
                                   std::move(answer), workspace.id);
    } else if (isTrue(answer, "success")) {
        const QString message = isTrue(answer, "executed") ? QStringLiteral("Rule execution completed")
                                                           : QStringLiteral("Rule execution stopped by the 5 s loop guard");
        answer = _publishCompleted(kExecute, message, id, std::move(answer), workspace.id);
    } else {
        const ToolJson error{{"message", answer.value("error_message", std::string())}};
        _publishFailed(kExecute, error, QStringLiteral("Rule execution failed"), id, workspace.id);
    }
    co_return answer;
}

QCoro::Task<ToolJson> ToolService::_runRequest(McpExecutionConfirmations confirmations, FileHandle file,
                                               McpWorkspaceDefinition workspace, QString requestId,
                                               std::optional<QString> ruleUuid, QList<Rule> userRules,
                                               TaskAuditLedger *ledger) {
    const QString path = file.path();
    const std::optional<Rule> rule = co_await _resolveRuleForPath(file, ruleUuid, userRules);
    if (!rule) {
        co_return _buildActionPayload(false, path, false, QStringLiteral("No matching executable rule found."),
                                      requestId, true, workspace.id);
    }
    const _RulePreview preview = co_await _buildRulePreview(confirmations, path, *rule, workspace.id);
    parts_.policy.assertExecutable(preview.evaluation);

    const QString uid = UserContext::instance().uid();
    ExecuteRuleOptions options;
    options.executionContext = ExecutionContext::normal(confirmations, uid);
    options.uid = uid;
    const TaskAudit audit =
        buildExecutionTaskAudit(RequestedRun{uid, requestId, workspace.id, path, rule->uuid, preview.steps,
                                             preview.evaluation, DateTime::now().toUtc()});
    // The engine reads the file through the same handle: its status is not read again.
    ProcessResult run;
    if (ledger) {
        run = co_await runAsTask(*ledger, parts_.engine, audit, file, *rule, options);
    } else {
        run = co_await runAsTask(parts_.database.store(), parts_.engine, audit, file, *rule, options);
    }
    ToolJson details = objectWithRoom(4);
    details["matched_rule"] = _serializeRule(*rule);
    details["preview_steps"] = tool_text::recordList(preview.steps);
    details["policy"] = preview.evaluation.toJson();
    details["warnings"] = tool_text::textList(preview.warnings);
    if (run.stoppedByLoopFuse) {
        // Nothing ran: no relocation for the breaker and nothing to roll back.
        co_return _buildActionPayload(false, path, true, kLoopGuarded, requestId, true, workspace.id, details,
                                      std::nullopt, details);
    }
    if (run.success) {
        parts_.policy.recordExecution(preview.steps, requestId, workspace.id);
    }

    // The answer holds the details twice: under "data" and at its top level.
    ToolJson extra = details;
    extra["task_id"] = text(audit.taskId);
    const QString message =
        run.success ? QStringLiteral("Rule execution completed.") : QStringLiteral("Rule execution failed.");
    co_return _buildActionPayload(run.success, path, true, message, requestId, run.success, workspace.id,
                                  std::move(details), run.resultMessage, std::move(extra));
}

QCoro::Task<ToolJson> ToolService::executeBatch(ToolJson items) {
    const QString batchId = _newUuid();
    _publishAccepted(kExecuteBatch, QStringLiteral("Batch execution request accepted"), batchId, std::nullopt);
    const int64_t total = items.is_array() ? static_cast<int64_t>(items.size()) : 0;
    ToolJson progressItems = ToolJson::array();
    int64_t successes = 0;
    int64_t errors = 0;
    int64_t skipped = 0;
    // The items' tasks run in a row: each closes in the transaction that opens the next one.
    TaskAuditLedger ledger(parts_.database.store());
    for (int64_t i = 0; i < total; ++i) {
        const ToolJson &item = items[static_cast<size_t>(i)];
        if (!item.is_object()) {
            ledger.closeEnded();
            const McpToolException refusal(400, QStringLiteral("INVALID_PARAMETER"),
                                           QStringLiteral("Batch item %1 is not an object").arg(i));
            _publishFailed(kExecuteBatch, _serializeError(std::make_exception_ptr(refusal)),
                           QStringLiteral("Batch execution failed"), batchId, std::nullopt);
            throw refusal;
        }
        McpBatchProgressItem progress;
        progress.index = i;
        progress.total = total;
        progress.filePath = optionalText(item, "file_path").value_or(QString());
        progress.itemRequestId =
            optionalText(item, "request_id").value_or(batchId + u':' + QString::number(i + 1));
        progress.ruleUuid = optionalText(item, "rule_uuid");
        const McpExecutionConfirmations confirmations =
            McpExecutionConfirmations::fromJson(item.value("confirmations", ToolJson(nullptr)));
        const std::optional<QString> itemRequestId = progress.itemRequestId;
        std::exception_ptr failure;
        try {
            progress.result = co_await _executeSingle(confirmations, progress.filePath, false, itemRequestId,
                                                      progress.ruleUuid, &ledger);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            progress.status = QStringLiteral("error");
            progress.error = batchItemError(_serializeError(failure));
        } else {
            progress.status = batchStatus(*progress.result);
        }
        successes += progress.status == QLatin1String("success");
        errors += progress.status == QLatin1String("error");
        skipped += progress.status == QLatin1String("skipped");
        progressItems.push_back(_publishLending(McpEvent(
            kExecuteBatch, QStringLiteral("request.progress"), _newUuid(),
            QStringLiteral("Processed %1/%2 items").arg(i + 1).arg(total), batchId, std::nullopt,
            double(i + 1) / double(total) * 100.0, std::move(progress).toJson())));
    }
    // Every task named in the answer is closed before the answer is given.
    ledger.closeEnded();
    ToolJson answer = objectWithRoom(11);
    answer["request_id"] = text(batchId);
    answer["tool_id"] = text(kExecuteBatch);
    answer["continue_on_error"] = true;
    answer["total"] = total;
    answer["processed_count"] = progressItems.size();
    answer["success_count"] = successes;
    answer["error_count"] = errors;
    answer["skipped_count"] = skipped;
    answer["blocked_count"] = total - static_cast<int64_t>(progressItems.size());
    answer["items"] = std::move(progressItems);
    answer["timestamp"] = text(_nowIso());
    co_return _publishCompleted(kExecuteBatch, QStringLiteral("Batch execution completed"), batchId,
                                std::move(answer), std::nullopt);
}

} // namespace quillmarsh
