// Any byte stream a loopback client may send, read the way the command handler reads a request,
// from the framing to the inputs of its command: the path keys, the conditions and actions (JSON
// or short form) as the tool layer turns them into a rule's parts, and the schedule. Nothing runs
// and nothing is stored. A refusal is always a 400 answer, and a request read through carries no
// path holding U+0000.
#include "core/nul_text.h"
#include "data/models/rule_path_texts.h"
#include "services/actions/action_params.h"
#include "services/automation/schedule_config.h"
#include "services/cli/handler/cli_command_handler.h"
#include "services/cli/handler/cli_request_keys.h"
#include "services/cli/ipc_request_framer.h"
#include "services/tool_models/mcp_tool_exception.h"
#include "services/tools/tool_service.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

using quillmarsh::CliCommandHandler;
using quillmarsh::ToolService;
using Json = CliCommandHandler::Json;

void requireThat(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// As the tool layer stores a rule's conditions: each item and its entry of the tree text (whose
// reading fuzz_condition_tree covers).
void readConditions(const Json &conditions) {
    Json tree = Json::array();
    for (const Json &condition : conditions) {
        (void)ToolService::_parseConditionItem(condition);
        tree.push_back(ToolService::_conditionToJson(condition));
    }
    (void)tree.dump();
}

void readActions(const Json &actions) {
    for (const Json &action : actions) {
        const quillmarsh::ActionItem item = ToolService::_parseActionItem(action);
        requireThat(!quillmarsh::actionHoldsNulPath(item));
        (void)quillmarsh::decodeActionParams(item);
    }
}

void readSchedule(const Json &request) {
    if (quillmarsh::cli_keys::holds(request, "schedule")) {
        const Json config{{"cron", quillmarsh::cli_keys::valueOf(request, "schedule")}};
        (void)quillmarsh::ScheduleConfig::parse(QString::fromStdString(config.dump()));
    }
}

void readPaths(const Json &request) {
    for (const char *key : {"source", "path", "target"}) {
        if (const std::optional<QString> path = quillmarsh::cli_keys::optionalText(request, key)) {
            requireThat(!quillmarsh::holdsNul(*path));
        }
    }
    if (quillmarsh::cli_keys::holds(request, "paths")) {
        for (const QString &path : quillmarsh::cli_keys::textList(request, "paths")) {
            requireThat(!quillmarsh::holdsNul(path));
        }
    }
}

void readRequest(const Json &request) {
    try {
        quillmarsh::cli_keys::requirePathsWithoutNul(request);
        (void)CliCommandHandler::_validateCreateRequest(request);
        (void)CliCommandHandler::_collectCreateWarnings(request);
        if (const std::optional<Json> conditions = CliCommandHandler::_resolveConditions(request)) {
            readConditions(*conditions);
        }
        if (const std::optional<Json> actions = CliCommandHandler::_resolveActions(request)) {
            readActions(*actions);
        }
        readActions(CliCommandHandler::_parseActionList(quillmarsh::cli_keys::valueOf(request, "actions")));
        readSchedule(request);
        readPaths(request);
    } catch (const quillmarsh::McpToolException &refusal) {
        requireThat(refusal.statusCode() == 400);
    } catch (const std::invalid_argument &) {
        // A key of the wrong kind: the handler answers "INTERNAL_ERROR" with its text.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    quillmarsh::IpcRequestFramer framer;
    quillmarsh::IpcRequestFramer::Outcome outcome =
        framer.add(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (outcome.kind == quillmarsh::IpcRequestFramer::Outcome::Kind::waiting) {
        outcome = framer.finish();
    }
    if (outcome.kind == quillmarsh::IpcRequestFramer::Outcome::Kind::request) {
        readRequest(outcome.message);
    }
    return 0;
}
