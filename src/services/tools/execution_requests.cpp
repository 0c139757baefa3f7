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
#include "services/tools/planned_run.h"
#include "services/tools/safety_policy_engine.h"
#include "services/tools/tool_json_text.h"
#include "services/tools/tool_service.h"

namespace quillmarsh {

namespace {

using tool_text::isTrue;
using tool_text::text;

// Also the "tool_id" of the answers given for a batch's items, since they go through
// _buildActionPayload too; only the batch's events carry its own action name.
const QString kExecute = QStringLiteral("actions.execute");
const QString kLoopGuarded = QStringLiteral(
    "Rule not executed: a rule step produced this file less than 5 s ago, and the 5 s loop guard stopped "
    "the chain. Nothing was changed.");

} // namespace

// Gives every answer about one file the same shape, whether no rule matched, the loop guard
// stopped the run or the engine ran it. The three flags stand twice, at the top level and under
// "summary", both from the same arguments so that they can't disagree. "error_message" and "data"
// are left out when not given, rather than written as null.
ToolJson ToolService::_buildActionPayload(bool executed, const QString &filePath, bool matched,
                                          const QString &message, const QString &requestId, bool success,
                                          const QString &workspaceId, std::optional<ToolJson> data,
                                          const std::optional<QString> &errorMessage, ToolJson extra) {
    // 13 is the number of keys written below when both optional ones are present. A finished run
    // passes five extra keys (four details and "task_id"), so room is made for 18.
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
    // The extra has to hold a JSON object, as its members are taken by reference and moved out. It
    // is merged after the fixed keys, so a key of the same name replaces the one above;
    // "timestamp" is set afterwards and can't be replaced.
    for (auto &[key, value] : extra.get_ref<ToolJson::object_t &>()) {
        answer[key] = std::move(value);
    }
    answer["timestamp"] = text(_nowIso());
    return answer;
}

// Rethrows the failure to learn its type, so the pointer must not be null. A McpToolException
// keeps its code and details; anything else gives an object with "message" alone, so readers of
// "code" need a default, as batchItemError has.
ToolJson ToolService::_serializeError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const McpToolException &refusal) {
        return _serializeError(refusal);
    } catch (...) {
        return ToolJson{{"message", text(errorText(std::current_exception()))}};
    }
}

// Keeps the store's own text in brackets behind the plain reason. Batch failures and failed engine
// runs both take their wording from here.
QString ToolService::_storeDiskFullText(const QString &failure) {
    return QStringLiteral("No space left on the disk that holds the store (") + failure + QStringLiteral(").");
}

ToolJson ToolService::_serializeError(const McpToolException &refusal) {
    // Built key by key: a batch answers thousands of these, and a list of pairs is copied twice.
    ToolJson error = objectWithRoom(3);
    error["code"] = text(refusal.code());
    // The message as the exception holds it, in UTF-8: no round trip through a QString.
    error["message"] = std::string(refusal.what());
    error["details"] = refusal.details();
    return error;
}

// The request id ties a request's events together: the accepted event and the closing one carry
// the same id, while each event has a fresh id of its own. Listeners run before publish returns,
// so they hear of the request before its work begins.
void ToolService::_publishAccepted(const QString &action, const QString &message, const QString &requestId,
                                   const std::optional<QString> &workspaceId) {
    parts_.events.publish(
        McpEvent(action, QStringLiteral("request.accepted"), _newUuid(), message, requestId, workspaceId));
}

void ToolService::_publishCompleted(const QString &action, const QString &message, const QString &requestId,
                                    JsonText result, const std::optional<QString> &workspaceId) {
    parts_.events.publish(McpEvent(action, QStringLiteral("request.completed"), _newUuid(), message, requestId,
                                   workspaceId, std::nullopt, std::move(result)));
}

// The error travels in the event's last field and the result before it stays empty, the reverse of
// a completed event.
void ToolService::_publishFailed(const QString &action, const ToolJson &error, const QString &message,
                                 const QString &requestId, const std::optional<QString> &workspaceId) {
    parts_.events.publish(McpEvent(action, QStringLiteral("request.failed"), _newUuid(), message, requestId,
                                   workspaceId, std::nullopt, std::nullopt, error));
}

// A single request always publishes its events and brings no request id, so _executeSingle makes a
// new one.
QCoro::Task<ToolJson> ToolService::execute(QString filePath, std::optional<QString> ruleUuid,
                                           McpExecutionConfirmations confirmations) {
    // Named, not temporaries: GCC 12 destroys a temporary argument of a co_await twice.
    const std::optional<QString> newRequestId;
    const ToolJson answer = co_await _executeSingle(confirmations, filePath, true, newRequestId, ruleUuid);
    co_return answer;
}

// Settles the workspace, chooses the rule, prepares the run and hands it to the engine as a task.
// The workspace comes before the accepted event, which names it; a path or workspace that raises
// therefore leaves no event at all. From the accepted event on, an exception is announced as
// failed and then raised again for the caller.
QCoro::Task<ToolJson> ToolService::_executeSingle(McpExecutionConfirmations confirmations, QString filePath,
                                                  bool publishEvents, std::optional<QString> requestId,
                                                  std::optional<QString> ruleUuid) {
    const FileHandle file(_normalizePath(filePath));
    const QList<Rule> userRules = _userRules();
    const McpWorkspaceDefinition workspace = co_await _ensureWorkspaceForPath(file, userRules);
    const QString id = requestId.value_or(_newUuid());
    if (publishEvents) {
        _publishAccepted(kExecute, QStringLiteral("Rule execution request accepted"), id, workspace.id);
    }
    // Held outside the try so that the failed event goes out first and the caller then gets the
    // same exception, with its type intact.
    std::exception_ptr failure;
    ToolJson answer;
    try {
        _RuleChoice choice = co_await _chooseRule(file, ruleUuid, userRules);
        _PreparedRun prepared;
        if (choice.rule) {
            prepared = co_await _prepareRun(confirmations, file, workspace, id, std::move(*choice.rule));
        } else {
            prepared = _preparedWithoutRule(std::move(choice), file.path(), id, workspace.id);
        }
        // Thrown into the catch below, so a refusal and an exception from the preparation end the
        // same way. A batch writes the refusal as the item's error instead.
        if (prepared.refusal) {
            throw std::move(*prepared.refusal);
        }
        // An answer at this point means that no rule matched and there is nothing to run. With
        // neither refusal nor answer, the run is set, which the dereference below relies on.
        if (prepared.answer) {
            answer = std::move(*prepared.answer);
        } else {
            const _PlannedRun &planned = *prepared.run;
            // The engine reads the file through the same handle: its status is not read again.
            const ProcessResult run = co_await runAsTask(parts_.database.store(), parts_.engine, planned.audit,
                                                         planned.file, planned.rule, planned.options);
            answer = _answerRun(planned, run);
        }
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
    // Tested before "success", because an answer without a matching rule has success true and
    // executed false. In the other order it would be announced as stopped by the loop guard.
    if (!isTrue(answer, "matched")) {
        _publishCompleted(kExecute, QStringLiteral("No rule matched, execution ended"), id, answer, workspace.id);
    } else if (isTrue(answer, "success")) {
        // For a matched rule, success without execution comes only from the loop guard branch of
        // _answerRun; its other answers give both flags the same value.
        const QString message = isTrue(answer, "executed") ? QStringLiteral("Rule execution completed")
                                                           : QStringLiteral("Rule execution stopped by the 5 s loop guard");
        _publishCompleted(kExecute, message, id, answer, workspace.id);
    } else {
        // A run that the engine reports as failed raises nothing: the caller gets the answer with
        // success false, and the failed event carries its message without a code.
        const ToolJson error{{"message", answer.value("error_message", std::string())}};
        _publishFailed(kExecute, error, QStringLiteral("Rule execution failed"), id, workspace.id);
    }
    co_return answer;
}

// Expects a choice without a rule. A refusal wins; otherwise the answer is a success with matched
// and executed false, which a batch counts as "skipped".
ToolService::_PreparedRun ToolService::_preparedWithoutRule(_RuleChoice choice, const QString &path,
                                                           const QString &requestId, const QString &workspaceId) {
    if (choice.refusal) {
        return _PreparedRun{std::nullopt, std::move(choice.refusal), std::nullopt};
    }
    return _PreparedRun{_buildActionPayload(false, path, false, QStringLiteral("No matching executable rule found."),
                                            requestId, true, workspaceId),
                        std::nullopt, std::nullopt};
}

// Judges the rule's planned steps before anything runs. The policy objects by raising, so the
// result returned here always holds a run, never a refusal or an answer. The audit is only built
// here; the caller passes it on with the run, to runAsTask or to a batch of moves.
QCoro::Task<ToolService::_PreparedRun> ToolService::_prepareRun(McpExecutionConfirmations confirmations,
                                                                FileHandle file, McpWorkspaceDefinition workspace,
                                                                QString requestId, Rule rule) {
    const QString path = file.path();
    _RulePreview preview = co_await _buildRulePreview(confirmations, file, rule, workspace.id);
    parts_.policy.assertExecutable(preview.evaluation);

    // Read once, so that the execution context, the options and the audit all name the same user.
    const QString uid = UserContext::instance().uid();
    ExecuteRuleOptions options;
    options.executionContext = ExecutionContext::normal(confirmations, uid);
    options.uid = uid;
    // Written before the audit, which takes this text along with the steps themselves. The planned
    // run keeps it as well, and _answerRun embeds it instead of writing the steps again.
    JsonText steps = writtenSteps(preview.steps);
    TaskAudit audit =
        buildExecutionTaskAudit(RequestedRun{uid, requestId, workspace.id, path, rule.uuid, preview.steps,
                                             preview.evaluation, DateTime::now().toUtc()},
                                steps);
    // The moves come last: the audit above still reads the request id, the workspace, the rule and
    // the preview.
    co_return _PreparedRun{std::nullopt, std::nullopt,
                           _PlannedRun{std::move(file), std::move(workspace.id), std::move(requestId), std::move(rule),
                                       std::move(preview), std::move(steps), std::move(audit), std::move(options)}};
}

// Turns a run's outcome into its answer and, for a successful run, also reports it to the policy.
// Call it once for each run, since a second call would record the same execution again. A batch
// calls it for moves it has recorded itself, with a result put together for them.
ToolJson ToolService::_answerRun(const _PlannedRun &planned, const ProcessResult &run, _AnswerParts parts) {
    const QString &path = planned.file.path();
    const _RulePreview &preview = planned.preview;
    ToolJson details = objectWithRoom(4);
    if (parts == _AnswerParts::written) {
        // Each part written once, and held twice ("data" and the top level) as its text.
        // The steps, written once, are also the policy's operations: the steps it judged.
        details["matched_rule"] = JsonText::embedded(ruleForms_.writtenFormOf(planned.rule));
        details["preview_steps"] = JsonText::embedded(planned.writtenSteps);
        details["policy"] = JsonText::embedded(preview.evaluation.written(planned.writtenSteps));
    } else {
        details["matched_rule"] = ruleForms_.formOf(planned.rule);
        details["preview_steps"] = tool_text::recordList(preview.steps);
        details["policy"] = preview.evaluation.toJson();
    }
    details["warnings"] = tool_text::textList(preview.warnings);
    // The answer has matched and success true but executed false, and no "task_id"; a batch item
    // with it becomes "skipped".
    if (run.stoppedByLoopFuse) {
        // Nothing ran: no relocation for the breaker and nothing to roll back.
        return _buildActionPayload(false, path, true, kLoopGuarded, planned.requestId, true, planned.workspaceId,
                                   details, std::nullopt, details);
    }
    // Only a success is recorded. A move that a batch hands back is not counted until its own run
    // succeeds.
    if (run.success) {
        parts_.policy.recordExecution(preview.steps, planned.requestId, planned.workspaceId);
    }

    // The answer holds the details twice: under "data" and at its top level.
    ToolJson extra = details;
    // Added to the copy only, so the task id stands at the top level and not under "data".
    extra["task_id"] = text(planned.audit.taskId);
    const QString message =
        run.success ? QStringLiteral("Rule execution completed.") : QStringLiteral("Rule execution failed.");
    // Taken whatever the outcome: a successful run that carries a message shows it as
    // "error_message" too.
    std::optional<QString> failure = run.resultMessage;
    if (run.storeDiskFull && failure) {
        failure = _storeDiskFullText(*failure);
    }
    // Both executed and success follow the engine's result, so a failed run answers executed false
    // even though it has a task id.
    return _buildActionPayload(run.success, path, true, message, planned.requestId, run.success, planned.workspaceId,
                               std::move(details), failure, std::move(extra));
}

} // namespace quillmarsh
