/*
 * Parses an action text, decides from each action's type whether its destination is a folder, and
 * replaces relative folders inside the parsed JSON. Each rewriting step reports whether it changed
 * anything, and both entry points hand back the caller's own text when nothing did. A list that
 * does not parse and a type that is not recognised end the same way.
 */
#include "services/cli/cli_action_folders.h"

#include "services/cli/cli_runner.h"
#include "services/cli/handler/cli_command_handler.h"
#include "services/tool_models/mcp_tool_exception.h"
#include "services/tools/tool_service.h"

namespace quillmarsh::cli_action_folders {

namespace {

using Json = cli_ipc::Json;

// The action's type as the window process reads it; none for a word it refuses.
std::optional<ActionType> typeOf(const Json &action) {
    const auto type = action.find("type");
    // A missing or null type counts as a move. A type that is not a string, or a word that is
    // refused, gives none, and the action then stays as it is.
    if (type == action.end() || type->is_null()) {
        return ActionType::moveFile;
    }
    if (!type->is_string()) {
        return std::nullopt;
    }
    try {
        return ToolService::_parseActionType(QString::fromStdString(type->get<std::string>()));
    } catch (const McpToolException &) {
        return std::nullopt;
    }
}

bool extractsIntoChosenFolder(const Json &action) {
    // Without a "targetMode" the default is null, which does not equal "custom", so the
    // destination stays as typed.
    const auto params = action.find("params");
    return params != action.end() && params->is_object() && params->value("targetMode", Json()) == "custom";
}

bool destinationIsFolder(const Json &action) {
    const std::optional<ActionType> type = typeOf(action);
    if (!type) {
        return false;
    }
    switch (*type) {
    case ActionType::moveFile:
    case ActionType::copyFile:
    case ActionType::createDir:
    case ActionType::vacuumDir:
        return true;
    case ActionType::unzip:
        return extractsIntoChosenFolder(action);
    default:
        return false;
    }
}

// Makes a relative folder under the key absolute; answers whether it changed.
bool makeAbsolute(Json &holder, const char *key) {
    const auto found = holder.find(key);
    if (found == holder.end() || !found->is_string()) {
        return false;
    }
    const QString folder = QString::fromStdString(found->get<std::string>()).trimmed();
    const QString absolute = CliRunner::_absolutePath(folder);
    // Compared with the trimmed folder: an absolute path with spaces around it counts as unchanged
    // and keeps them.
    if (absolute == folder) {
        return false;
    }
    *found = CliRunner::_normalizePath(absolute).toStdString();
    return true;
}

bool makeFoldersAbsolute(Json &action) {
    if (!action.is_object() || !destinationIsFolder(action)) {
        return false;
    }
    bool changed = makeAbsolute(action, "destination");
    const auto params = action.find("params");
    if (typeOf(action) == ActionType::createDir && params != action.end() && params->is_object()) {
        // The call stands before the "or": behind it, it would be skipped once the destination had
        // changed.
        changed = makeAbsolute(*params, "basePath") || changed;
    }
    return changed;
}

} // namespace

QString inShortForm(const QString &text) {
    Json actions = CliCommandHandler::_parseSimpleActions(text);
    if (actions.empty() || !makeFoldersAbsolute(actions[0])) {
        return text;
    }
    // The part before the first colon comes back as typed; only the folder is taken from the
    // parsed action.
    const QString word = text.left(text.indexOf(u':'));
    return word + u':' + QString::fromStdString(actions[0]["destination"].get<std::string>());
}

QString inJsonList(const QString &text) {
    // With exceptions turned off, a syntax error gives a discarded value, which is not an array.
    Json actions = Json::parse(text.toStdString(), nullptr, false);
    if (!actions.is_array()) {
        return text;
    }
    bool changed = false;
    for (Json &action : actions) {
        changed = makeFoldersAbsolute(action) || changed;
    }
    return changed ? QString::fromStdString(actions.dump()) : text;
}

} // namespace quillmarsh::cli_action_folders
