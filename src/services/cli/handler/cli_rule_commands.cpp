// The rule commands of the command handler that do more than pass keys on: create (with its
// warnings and the "incomplete" mark), update, and execute-all over a rule's folders.
#include "services/cli/handler/cli_command_handler.h"
#include "core/user_context.h"
#include "platform/folder_listing.h"
#include "services/cli/handler/cli_request_keys.h"
#include "services/engine/rule_scope.h"
#include "services/tools/tool_requests.h"
#include "services/tools/tool_service.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace quillmarsh {

namespace {

using Json = CliCommandHandler::Json;
using namespace cli_keys;

// One text serves every cause, so the answer does not say which field is missing.
const char *const kIncompleteReason =
    "Rule is missing required fields (conditions, actions, destination path, or rename template)";

// A value of another type, such as a number, does not count as empty; only a missing key, null and
// "" do.
bool emptyText(const Json &action, const char *key) {
    const Json &value = valueOf(action, key);
    return value.is_null() || (value.is_string() && value.get<std::string>().empty());
}

bool typeIs(const Json &action, const char *type) {
    const Json &value = valueOf(action, "type");
    return value.is_string() && value.get<std::string>() == type;
}

// A move or copy without its destination, or a rename without its template.
bool lacksRequiredField(const Json &action) {
    if (!action.is_object()) {
        return false;
    }
    if (typeIs(action, "moveFile") || typeIs(action, "copyFile")) {
        return emptyText(action, "destination");
    }
    return typeIs(action, "renameFile") && emptyText(action, "rename_template");
}

// The value goes under "cron" as it came, without a type check: "0 9 * * *" becomes {"cron":"0 9 *
// * *"}.
std::optional<Json> schedule(const Json &request) {
    if (!holds(request, "schedule")) {
        return std::nullopt;
    }
    return Json{{"cron", valueOf(request, "schedule")}};
}

// Every entry below the folder that is neither a folder nor a link, hidden ones included, by path.
QList<platform::FolderEntry> filesBelow(const QString &folder) {
    QList<platform::FolderEntry> files;
    platform::walkTree(
        folder, [](const QString &) { return true; },
        [&files](const platform::FolderEntry &entry) {
            if (entry.kind != platform::EntryKind::link) {
                files.append(entry);
            }
        });
    // Sorting makes the order within a folder depend on the paths alone and not on the order in
    // which the walk reports entries.
    std::sort(files.begin(), files.end(),
              [](const platform::FolderEntry &a, const platform::FolderEntry &b) { return a.path < b.path; });
    return files;
}

} // namespace

// Checks the request, gathers warnings and lists, hands the rule to the tool service, then adds
// the remarks to its answer. Warnings and the incomplete mark do not stop the creation; a failed
// check or a missing list does.
QCoro::Task<Json> CliCommandHandler::createRule(Json request) {
    if (std::optional<Json> refusal = _validateCreateRequest(request)) {
        co_return *refusal;
    }
    const QStringList warnings = _collectCreateWarnings(request);
    const std::optional<Json> conditions = _resolveConditions(request);
    const std::optional<Json> actions = _resolveActions(request);
    // An empty text passes the checks above, since it is not null, yet resolves to no list:
    // {"condition":""} without a JSON list ends here.
    if (!conditions || !actions) {
        throw std::invalid_argument("The rule needs conditions and actions");
    }
    // An empty list counts as incomplete but not as missing, so "conditions-json":"[]" gets past
    // the check above and the rule is still passed on.
    const bool incomplete = conditions->empty() || actions->empty() ||
                            std::any_of(actions->begin(), actions->end(), lacksRequiredField);
    RuleCreateInput input;
    input.name = text(request, "name");
    input.sourceDirs = {text(request, "source")};
    input.includeSubfolders = _parseIncludeSubfolders(request);
    const Json &enabled = valueOf(request, "enabled");
    // Only the boolean false switches the rule off; a missing key, null or a value of another type
    // leaves it enabled.
    input.enabled = !(enabled.is_boolean() && !enabled.get<bool>());
    input.description = optionalText(request, "description");
    input.conditions = *conditions;
    input.actions = *actions;
    input.triggerMode = optionalText(request, "trigger");
    input.scheduleConfig = schedule(request);
    const ToolGrants grants = ToolGrants::fromRequest(request);
    Json answer = co_await tools_.createRule(std::move(input), grants);
    if (!warnings.isEmpty()) {
        Json list = Json::array();
        for (const QString &warning : warnings) {
            list.push_back(warning.toStdString());
        }
        answer["warnings"] = std::move(list);
    }
    if (incomplete) {
        answer["incomplete"] = true;
        answer["incomplete_reason"] = kIncompleteReason;
    }
    co_return answer;
}

// Only the uuid is required. A field whose key is missing stays unset in the input, while a JSON
// list of [] is set as an empty list.
QCoro::Task<Json> CliCommandHandler::updateRule(Json request) {
    if (std::optional<Json> refusal = _validateUpdateRequest(request)) {
        co_return *refusal;
    }
    RuleUpdateInput input;
    input.uuid = text(request, "uuid");
    input.conditions = _resolveConditions(request);
    input.actions = _resolveActions(request);
    input.name = optionalText(request, "name");
    if (const std::optional<QString> source = optionalText(request, "source")) {
        input.sourceDirs = QStringList{*source};
    }
    // The mere presence of a key counts, whatever its value, and "no-subfolders" wins when both
    // are there. With neither, the field stays unset.
    if (request.contains("no-subfolders")) {
        input.includeSubfolders = false;
    } else if (request.contains("include-subfolders")) {
        input.includeSubfolders = true;
    }
    input.triggerMode = optionalText(request, "trigger");
    input.scheduleConfig = schedule(request);
    input.description = optionalText(request, "description");
    const ToolGrants grants = ToolGrants::fromRequest(request);
    const Json answer = co_await tools_.updateRule(std::move(input), grants);
    co_return answer;
}

// Looks up the rule for the current user, gathers the files of its folders in folder order and
// hands them to the tool service as one batch.
QCoro::Task<JsonText> CliCommandHandler::executeAll(Json request) {
    const QString uuid = optionalText(request, "uuid").value_or(QString());
    if (uuid.isEmpty()) {
        co_return cli_ipc::errorResponse("INVALID_PARAMETER", std::string("Missing --uuid parameter"));
    }
    const Rule rule = tools_._requireRule(uuid, UserContext::instance().uid());
    if (rule.sourceDirs.isEmpty()) {
        co_return cli_ipc::errorResponse("INVALID_PARAMETER", std::string("Rule has no source directories"));
    }
    QList<platform::FolderEntry> files;
    for (const QString &folder : rule.sourceDirs) {
        // An empty path or one that is no directory is skipped, so the remaining folders still
        // count; NO_FILES is answered only when no file is left at all.
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            continue;
        }
        // What the rule's own full scan passes over stays out of the batch as well.
        for (platform::FolderEntry &file : filesBelow(folder)) {
            // The handle is built from the path before the entry is moved away, since a moved-from
            // path can no longer be relied on.
            if (!rule_scope::isLeftOutOfScan(FileHandle(file.path), rule)) {
                files.append(std::move(file));
            }
        }
    }
    if (files.isEmpty()) {
        co_return cli_ipc::errorResponse("NO_FILES", std::string("No files found in source directories"));
    }
    const JsonText answer = co_await tools_.executeListedBatch(std::move(files), uuid);
    co_return answer;
}

} // namespace quillmarsh
