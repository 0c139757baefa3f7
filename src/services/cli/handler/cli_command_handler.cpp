/*
 * Answers one JSON request with one text answer. The handler reads the command name, finds it in a
 * fixed table and runs the operation stored there, which takes its arguments from the request and
 * calls the tool service, a method of the handler or the feedback functions. Small adapters give
 * these different callables one signature, so the table can hold them side by side. What an
 * operation throws travels up through the awaited tasks and is turned into an error answer at the
 * top. The request is owned by the dispatching coroutine and lent by reference, so it has to stay
 * there until the operation has finished.
 */
#include "services/cli/handler/cli_command_handler.h"

#include "core/app_info.h"
#include "core/user_context.h"
#include "services/cli/handler/cli_feedback_commands.h"
#include "services/cli/handler/cli_request_keys.h"
#include "services/tool_models/mcp_tool_exception.h"
#include "services/tools/tool_requests.h"
#include "services/tools/tool_service.h"

#include <functional>
#include <utility>
#include <vector>

namespace quillmarsh {

namespace {

using Json = CliCommandHandler::Json;
using namespace cli_keys;

// One command: its name and what answers it. Tool operations are eager coroutines: their
// arguments are taken when they are called, so a command may build them from the request.
using Operation = std::function<QCoro::Task<JsonText>(CliCommandHandler &, ToolService &, const Json &)>;

// Every answer leaves as its text; a batch's answer already is one.
template <typename Call>
Operation written(Call call) {
    // This lambda is a coroutine, and its captured call lives in the closure, not in the coroutine
    // frame. The closure must therefore outlive a suspended task; it does because the command
    // table is static and is not changed after it is built. The three reference parameters must
    // likewise stay valid until the task ends.
    return [call](CliCommandHandler &handler, ToolService &tools, const Json &request) -> QCoro::Task<JsonText> {
        // The arguments are read inside this coroutine, so an exception from a missing or
        // ill-typed field is stored in the task and surfaces where dispatch awaits it. The result
        // may be Json or JsonText; co_return converts it to the latter.
        auto answering = call(handler, tools, request);
        co_return co_await std::move(answering);
    };
}

// Adapts a callable that needs no handler, so that most table entries name just the tools and the
// request.
template <typename Call>
Operation tool(Call call) {
    return written([call](CliCommandHandler &, ToolService &tools, const Json &request) { return call(tools, request); });
}

// Reads the grants from the request itself, so they hold for this one command and nothing is
// remembered between requests.
ToolGrants grantsOf(const Json &request) {
    return ToolGrants::fromRequest(request);
}

// Wraps a value that is already known in a task, so a refusal can be returned where a tool's task
// is expected. Name the type when the value must be converted first: answered<JsonText>(json)
// gives a task of JsonText, while answered(json) gives a task of Json.
template <typename Answer = Json>
QCoro::Task<Answer> answered(Answer answer) {
    co_return answer;
}

// Splits at commas and trims each part, but keeps empty parts: "jpg, png,,gif" gives "jpg", "png",
// "" and "gif", and an empty text gives a list with one empty entry, not an empty list.
QStringList extensionsOf(const QString &text) {
    QStringList extensions;
    for (const QString &part : text.split(u',')) {
        extensions << part.trimmed();
    }
    return extensions;
}

// Builds the refusal as an ordinary answer instead of throwing it, so it does not pass through
// errorAnswer.
Json invalidParameter(const char *message) {
    return cli_ipc::errorResponse("INVALID_PARAMETER", std::string(message));
}

// A required, non-empty "path" of the single-file commands.
std::optional<QString> filePath(const Json &request) {
    // An absent path and an empty one both come back as none, so callers need a single test.
    const std::optional<QString> path = optionalText(request, "path");
    return path && !path->isEmpty() ? path : std::nullopt;
}

// A feedback request, answered over the report API.
Operation feedback(QCoro::Task<Json> (*answer)(Json)) {
    // The function takes its Json by value, so it gets its own copy of the request and does not
    // depend on the caller's.
    return written([answer](CliCommandHandler &, ToolService &, const Json &request) { return answer(request); });
}

// Built once, on the first call, and searched from the top, so of two entries with one name the
// later would never run. Adding a command means adding an entry here. A lambda with several
// returns must give the same task type in each, which decides how its refusals are wrapped.
const std::vector<std::pair<QString, Operation>> &commands() {
    static const std::vector<std::pair<QString, Operation>> table{
        {QStringLiteral("status"),
         written([](CliCommandHandler &, ToolService &, const Json &) {
             return answered(CliCommandHandler::_handleStatus());
         })},
        {QStringLiteral("auto-rules.list"),
         tool([](ToolService &tools, const Json &request) {
             return tools.listRules(CliCommandHandler::_parseBool(valueOf(request, "enabled")));
         })},
        {QStringLiteral("auto-rules.show"),
         tool([](ToolService &tools, const Json &request) { return tools.getRule(text(request, "uuid")); })},
        {QStringLiteral("auto-rules.create"),
         written([](CliCommandHandler &handler, ToolService &, const Json &request) {
             return handler.createRule(request);
         })},
        {QStringLiteral("auto-rules.update"),
         written([](CliCommandHandler &handler, ToolService &, const Json &request) {
             return handler.updateRule(request);
         })},
        {QStringLiteral("auto-rules.delete"),
         tool([](ToolService &tools, const Json &request) {
             return tools.deleteRule(text(request, "uuid"), grantsOf(request));
         })},
        {QStringLiteral("auto-rules.toggle"),
         tool([](ToolService &tools, const Json &request) {
             return tools.toggleRule(boolean(request, "enabled"), text(request, "uuid"), grantsOf(request));
         })},
        {QStringLiteral("auto-rules.reorder"),
         tool([](ToolService &tools, const Json &request) { return tools.reorderRules(textList(request, "uuids")); })},
        {QStringLiteral("auto-rules.preview"),
         tool([](ToolService &tools, const Json &request) {
             const std::optional<QString> path = filePath(request);
             if (!path) {
                 // JsonText is named because previewOperation's task carries that type and both
                 // returns of the lambda must agree.
                 return answered<JsonText>(invalidParameter("preview requires --path parameter"));
             }
             return tools.previewOperation(*path, optionalText(request, "uuid"));
         })},
        {QStringLiteral("auto-rules.execute"),
         tool([](ToolService &tools, const Json &request) {
             const std::optional<QString> path = filePath(request);
             if (!path) {
                 // Left as plain Json here, since the task of execute carries Json.
                 return answered(invalidParameter("execute requires --path parameter"));
             }
             // Just the confirmations are handed on, unlike the commands that pass the whole
             // grants object.
             return tools.execute(*path, optionalText(request, "uuid"), grantsOf(request).confirmations);
         })},
        {QStringLiteral("auto-rules.execute-batch"),
         tool([](ToolService &tools, const Json &request) {
             const Json &paths = valueOf(request, "paths");
             // Refuses a value that is no array as well as an empty array, so the batch tool gets
             // at least one item. The type of the single paths is not checked here.
             if (!paths.is_array() || paths.empty()) {
                 return answered<JsonText>(invalidParameter("execute-batch requires --paths parameter"));
             }
             const std::optional<QString> uuid = optionalText(request, "uuid");
             Json items = Json::array();
             // Each path becomes its own item, and one rule applies to them all: paths ["/a",
             // "/b"] with uuid "r1" give {"file_path": "/a", "rule_uuid": "r1"} and the same for
             // "/b". Without a uuid the key is left out, not sent as null.
             for (const Json &path : paths) {
                 Json item{{"file_path", path}};
                 if (uuid) {
                     item["rule_uuid"] = uuid->toStdString();
                 }
                 items.push_back(std::move(item));
             }
             // No grants go along, even if the request holds some: a batch cannot confirm a step,
             // and items that need it are refused one by one.
             return tools.executeBatch(std::move(items));
         })},
        {QStringLiteral("auto-rules.execute-all"),
         written([](CliCommandHandler &handler, ToolService &, const Json &request) {
             return handler.executeAll(request);
         })},
        {QStringLiteral("auto-rules.stats"),
         tool([](ToolService &tools, const Json &request) { return tools.getRuleStats(text(request, "uuid")); })},
        {QStringLiteral("logs.list"),
         tool([](ToolService &tools, const Json &request) {
             // Without values in the request, 10 entries are asked for, starting at offset 0.
             return tools.listLogs(optionalInteger(request, "limit", 10), optionalInteger(request, "offset", 0));
         })},
        {QStringLiteral("logs.show"),
         tool([](ToolService &tools, const Json &request) { return tools.getTaskAudit(text(request, "task_id")); })},
        {QStringLiteral("logs.rollback"),
         tool([](ToolService &tools, const Json &request) {
             return tools.rollbackTask(text(request, "task_id"), grantsOf(request));
         })},
        {QStringLiteral("watchdog.list"), tool([](ToolService &tools, const Json &) { return tools.listWatchdogRules(); })},
        {QStringLiteral("watchdog.show"),
         tool([](ToolService &tools, const Json &request) { return tools.getWatchdogRule(text(request, "uuid")); })},
        {QStringLiteral("watchdog.create"),
         tool([](ToolService &tools, const Json &request) {
             // Filled by position: target, type and nature come from the same kind of call, so
             // swapping two of them would still compile.
             WatchdogRuleCreateInput input{text(request, "target"), text(request, "type"), text(request, "nature"),
                                           optionalText(request, "description"),
                                           !CliCommandHandler::_parseBool(valueOf(request, "disable"))};
             return tools.createWatchdogRule(std::move(input), grantsOf(request));
         })},
        {QStringLiteral("watchdog.update"),
         tool([](ToolService &tools, const Json &request) {
             // Fields that were not given stay none, which keeps them distinct from fields given
             // as empty text. The order follows the struct's members.
             WatchdogRuleUpdate update{text(request, "uuid"), optionalText(request, "target"),
                                       optionalText(request, "type"), optionalText(request, "nature"),
                                       optionalText(request, "description")};
             return tools.updateWatchdogRule(std::move(update), grantsOf(request));
         })},
        {QStringLiteral("watchdog.delete"),
         tool([](ToolService &tools, const Json &request) {
             return tools.deleteWatchdogRule(text(request, "uuid"), grantsOf(request));
         })},
        {QStringLiteral("watchdog.toggle"),
         tool([](ToolService &tools, const Json &request) {
             return tools.toggleWatchdogRule(boolean(request, "enabled"), text(request, "uuid"),
                                             grantsOf(request));
         })},
        {QStringLiteral("condition-templates.list"),
         tool([](ToolService &tools, const Json &) { return tools.listConditionTemplates(); })},
        {QStringLiteral("condition-templates.show"),
         tool([](ToolService &tools, const Json &request) { return tools.getConditionTemplate(text(request, "uuid")); })},
        {QStringLiteral("condition-templates.create"),
         tool([](ToolService &tools, const Json &request) {
             // The default "AND" stands in for an absent logic alone; a text that was given, even
             // an empty one, is passed on as it is.
             return tools.createConditionTemplate(text(request, "json"), optionalText(request, "description"),
                                                  optionalText(request, "logic").value_or(QStringLiteral("AND")),
                                                  text(request, "name"));
         })},
        {QStringLiteral("condition-templates.update"),
         tool([](ToolService &tools, const Json &request) {
             // No default for logic here, unlike in create: filling in "AND" would make an update
             // that never mentioned logic look like a request to set it.
             ConditionTemplateUpdate update{text(request, "uuid"), optionalText(request, "json"),
                                            optionalText(request, "description"), optionalText(request, "logic"),
                                            optionalText(request, "name")};
             return tools.updateConditionTemplate(std::move(update));
         })},
        {QStringLiteral("condition-templates.delete"),
         tool([](ToolService &tools, const Json &request) {
             return tools.deleteConditionTemplate(text(request, "uuid"), grantsOf(request));
         })},
        {QStringLiteral("action-templates.list"),
         tool([](ToolService &tools, const Json &) { return tools.listActionTemplates(); })},
        {QStringLiteral("action-templates.show"),
         tool([](ToolService &tools, const Json &request) { return tools.getActionTemplate(text(request, "uuid")); })},
        {QStringLiteral("action-templates.create"),
         tool([](ToolService &tools, const Json &request) {
             return tools.createActionTemplate(CliCommandHandler::_parseActionList(valueOf(request, "actions")),
                                               optionalText(request, "description"), text(request, "name"));
         })},
        {QStringLiteral("action-templates.update"),
         tool([](ToolService &tools, const Json &request) {
             // Parsed only if the request holds the key, so "leave the actions alone" stays
             // distinct from a list that was given.
             std::optional<Json> actions;
             if (holds(request, "actions")) {
                 actions = CliCommandHandler::_parseActionList(valueOf(request, "actions"));
             }
             return tools.updateActionTemplate(text(request, "uuid"), std::move(actions),
                                               optionalText(request, "description"), optionalText(request, "name"));
         })},
        {QStringLiteral("action-templates.delete"),
         tool([](ToolService &tools, const Json &request) {
             return tools.deleteActionTemplate(text(request, "uuid"), grantsOf(request));
         })},
        {QStringLiteral("file-types.list"), tool([](ToolService &tools, const Json &) { return tools.listFileTypeGroups(); })},
        {QStringLiteral("file-types.show"),
         tool([](ToolService &tools, const Json &request) { return tools.getFileTypeGroup(text(request, "uuid")); })},
        {QStringLiteral("file-types.create"),
         tool([](ToolService &tools, const Json &request) {
             return tools.createFileTypeGroup(extensionsOf(text(request, "extensions")), text(request, "name"));
         })},
        {QStringLiteral("file-types.update"),
         tool([](ToolService &tools, const Json &request) {
             // None means that no extensions were given; calling extensionsOf on an absent text
             // would instead produce a list with one empty entry.
             std::optional<QStringList> extensions;
             if (const std::optional<QString> given = optionalText(request, "extensions")) {
                 extensions = extensionsOf(*given);
             }
             return tools.updateFileTypeGroup(text(request, "uuid"), std::move(extensions),
                                              optionalText(request, "name"));
         })},
        {QStringLiteral("file-types.delete"),
         tool([](ToolService &tools, const Json &request) {
             return tools.deleteFileTypeGroup(text(request, "uuid"), grantsOf(request));
         })},
        {QStringLiteral("common-dirs.list"), tool([](ToolService &tools, const Json &) { return tools.listCommonDirs(); })},
        {QStringLiteral("common-dirs.add"),
         tool([](ToolService &tools, const Json &request) { return tools.addCommonDir(text(request, "path")); })},
        {QStringLiteral("common-dirs.remove"),
         tool([](ToolService &tools, const Json &request) { return tools.removeCommonDir(text(request, "path")); })},
        {QStringLiteral("feedback.submit"), feedback(cli_feedback::submit)},
        {QStringLiteral("feedback.list"), feedback(cli_feedback::list)},
        {QStringLiteral("feedback.show"), feedback(cli_feedback::show)},
    };
    return table;
}

// Rethrows the stored exception to sort it by type. The tool refusal is caught first so that its
// own code and message reach the caller; other failures share INTERNAL_ERROR, with the exception's
// text where there is one.
Json errorAnswer(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const McpToolException &refusal) {
        return cli_ipc::errorResponse(refusal.code().toStdString(), refusal.message());
    } catch (const std::exception &error) {
        return cli_ipc::errorResponse("INTERNAL_ERROR", std::string(error.what()));
    } catch (...) {
        return cli_ipc::errorResponse("INTERNAL_ERROR", std::string("unknown error"));
    }
}

} // namespace

QCoro::Task<JsonText> CliCommandHandler::handle(Json request) {
    // A reference into the request, valid only until the request is moved into dispatch; the name
    // is copied into its own string before that. A null command becomes an empty name, which
    // matches no entry and is answered as UNKNOWN_COMMAND.
    const Json &word = valueOf(request, "command");
    // Only a command that is not text fails here; the IPC server answers that itself.
    const QString command = word.is_null() ? QString() : QString::fromStdString(word.get<std::string>());
    std::exception_ptr failure;
    JsonText answer;
    try {
        // Awaited inside the try, so failures before and after a suspension are both caught here.
        answer = co_await dispatch(command, std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_return errorAnswer(failure);
    }
    co_return answer;
}

// Both parameters are taken by value: the frame keeps them alive while the operation, which holds
// only a reference to the request, is suspended.
QCoro::Task<JsonText> CliCommandHandler::dispatch(QString command, Json request) {
    for (const auto &[name, operation] : commands()) {
        // The match is exact and case-sensitive: "Logs.list" does not find "logs.list".
        if (name == command) {
            // Must run before the operation starts: it reports a refusal by throwing, so a refused
            // request reaches no tool and handle turns the exception into an answer.
            requirePathsWithoutNul(request);
            QCoro::Task<JsonText> answering = operation(*this, tools_, request);
            co_return co_await std::move(answering);
        }
    }
    co_return cli_ipc::errorResponse("UNKNOWN_COMMAND", QStringLiteral("Unknown command: ") + command);
}

// Gathers its answer without waiting on anything; the table wraps the result in a task.
Json CliCommandHandler::_handleStatus() {
    QString version = QStringLiteral("unknown");
    try {
        version = AppInfo::versionString();
    } catch (const std::exception &) {
        // No application information in this process: the version stays unknown.
    }
    const QString uid = UserContext::instance().uid();
    Json data = Json::object();
    // A constant, because giving this answer already proves that the process runs.
    data["app_running"] = true;
    data["app_version"] = version.toStdString();
    // Derived from the guest flag, not from the uid, which is sent in either case.
    data["logged_in"] = !UserContext::instance().isGuest();
    data["uid"] = uid.toStdString();
    return cli_ipc::okResponse(std::move(data));
}

} // namespace quillmarsh
