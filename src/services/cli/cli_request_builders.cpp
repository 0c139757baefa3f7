// The requests of the eight object commands: checks before anything is sent, then the exact
// keys in their order. A refused command line prints its local error and sends nothing.
#include "platform/typed_path.h"
#include "services/actions/mcp_execution_confirmations.h"
#include "services/cli/cli_action_folders.h"
#include "services/cli/cli_runner.h"

#include <functional>

namespace quillmarsh {

using Json = CliRunner::Json;

namespace {

// Prints the error and returns none, so a builder can refuse in a single return statement. None
// from a builder therefore means that the error has already been printed, and its caller must not
// print another.
std::optional<Json> localError(const char *code, const QString &message) {
    CliRunner::_outputError(QString::fromLatin1(code), message);
    return std::nullopt;
}

std::optional<Json> unknownSubcommand(const QString &subcommand) {
    return localError("UNKNOWN_COMMAND", "Unknown subcommand: " + subcommand);
}

// Also serves for options that are present but unusable, such as a --paths without a single path
// in it.
std::optional<Json> missing(const QString &message) {
    return localError("INVALID_PARAMETER", message);
}

// request("watchdog", "delete") starts the object with "command": "watchdog.delete". The
// subcommand is not checked here; the builders do that.
Json request(const char *commandWord, const QString &subcommand) {
    Json json = Json::object();
    json["command"] = std::string(commandWord) + "." + subcommand.toStdString();
    return json;
}

// An absent option gives empty text here, so callers check has() first where absence matters.
Json text(const CliOptions &options, const QString &name) {
    return options.value(name).toStdString();
}

// Keeps absent (null) apart from given without a value (empty text).
Json textOrNull(const CliOptions &options, const QString &name) {
    return options.has(name) ? text(options, name) : Json(nullptr);
}

// A whole number, else the default.
qint64 number(const CliOptions &options, const QString &name, qint64 fallback) {
    // Text, a fraction, an empty value and a number too large for 64 bits all fail to convert:
    // "2.5" with the default 10 gives 10. There is no range check, so "-5" is passed on as -5.
    bool ok = false;
    const qint64 value = options.value(name).toLongLong(&ok);
    return ok ? value : fallback;
}

// A file or folder path: made absolute against the caller's working folder.
Json localPath(const QString &path) {
    // Has to happen in this process, because the window process has a working folder of its own.
    return CliRunner::_normalizePath(CliRunner::_absolutePath(path)).toStdString();
}

// The file a preview or execution names, as the caller means it: blanks around a path that
// names nothing as typed are stray, and go before the path is made absolute.
Json filePath(const QString &typed) {
    return localPath(platform::typedPath(typed));
}

// An option of "auto-rules" create and update as sent: the folders an action names made
// absolute, anything else as typed.
Json ruleOption(const QString &name, const QString &value) {
    if (name == QLatin1String("action")) {
        return cli_action_folders::inShortForm(value).toStdString();
    }
    // Create uses only the spelling with the hyphen; update passes on the name as it was typed, so
    // the underscore form can arrive too.
    if (name == QLatin1String("actions-json") || name == QLatin1String("actions_json")) {
        return cli_action_folders::inJsonList(value).toStdString();
    }
    return value.toStdString();
}

// The window process checks the confirmation itself: a given --confirm grants all five flags.
void addConfirmations(Json &json, const CliOptions &options) {
    // Without --confirm the key is left out altogether rather than sent with flags that are off.
    if (options.has(QStringLiteral("confirm"))) {
        json["confirmations"] = McpExecutionConfirmations::all().toJson();
    }
}

// "delete" of every command: "uuid", after --uuid and --confirm are checked.
std::optional<Json> deleteRequest(const char *commandWord, const CliOptions &options) {
    // The uuid is checked first, so a line that lacks both options reports the missing uuid. Only
    // the presence of --confirm counts, not its value.
    if (!options.has(QStringLiteral("uuid"))) {
        return missing(QStringLiteral("Missing --uuid parameter"));
    }
    if (!options.has(QStringLiteral("confirm"))) {
        return localError("DELETE_CONFIRM_REQUIRED", QStringLiteral("Delete requires --confirm"));
    }
    Json json = request(commandWord, QStringLiteral("delete"));
    json["uuid"] = text(options, QStringLiteral("uuid"));
    json["confirm"] = true;
    return json;
}

// "list" and "show" of the library commands.
std::optional<Json> listOrShow(const char *commandWord, const QString &subcommand,
                               const CliOptions &options) {
    // Callers pass only "list" or "show"; any other word would be sent as it is. A --uuid given
    // with "list" is ignored.
    Json json = request(commandWord, subcommand);
    if (subcommand == QLatin1String("show")) {
        if (!options.has(QStringLiteral("uuid"))) {
            return missing(QStringLiteral("Missing --uuid parameter"));
        }
        json["uuid"] = text(options, QStringLiteral("uuid"));
    }
    return json;
}

// How one option of a pass-through "update" is sent: under which key and with which value;
// no key leaves it out.
using UpdateKey =
    std::function<std::optional<std::pair<QString, Json>>(const QString &name, const QString &value)>;

// "update" of every command: "uuid", then every other option in its place under its own name
// (with the command's renamings); a --confirm goes as the boolean true.
std::optional<Json> passThroughUpdate(const char *commandWord, const CliOptions &options,
                                      const UpdateKey &keyOf) {
    if (!options.has(QStringLiteral("uuid"))) {
        return missing(QStringLiteral("Missing --uuid parameter"));
    }
    Json json = request(commandWord, QStringLiteral("update"));
    json["uuid"] = text(options, QStringLiteral("uuid"));
    // For --uuid u1 --name A --confirm the result holds the command, then uuid "u1", name "A" and
    // confirm true. The uuid is skipped in the loop because it is already in place.
    for (const auto &[name, value] : options.entries()) {
        if (name == QLatin1String("uuid")) {
            continue;
        }
        // Handled before keyOf is asked, so no command's renaming can turn the confirm into text.
        if (name == QLatin1String("confirm")) {
            json["confirm"] = true;
            continue;
        }
        if (const auto entry = keyOf(name, value)) {
            // Two options that map to the same key write it twice and the later one stands;
            // jsonAlias relies on both writes being equal.
            json[entry->first.toStdString()] = entry->second;
        }
    }
    return json;
}

// For commands without renamings. Every value goes as text, so a flag other than confirm is sent
// as empty text.
UpdateKey unchanged() {
    return [](const QString &name, const QString &value) {
        return std::make_pair(name, Json(value.toStdString()));
    };
}

// How a template's JSON text is sent: as typed, or with the folders it names made absolute.
using JsonTextForm = QString (*)(const QString &text);

// Fills the place of the form for JSON that is passed on without rewriting folders.
QString asTyped(const QString &text) {
    return text;
}

// A JSON option given under two names: sent once, under key, with the preferred name's text.
UpdateKey jsonAlias(const CliOptions &options, const QString &preferred, const QString &fallback,
                    const QString &key, JsonTextForm form) {
    // Chosen once, before the options are walked, so the typed order does not matter: with
    // preferred "conditions-json" and fallback "json", the line --json B --conditions-json A sends
    // A under the key. The form is called even when neither option was given, so it must accept
    // empty text.
    const QString chosen = form(options.has(preferred) ? options.value(preferred) : options.value(fallback));
    // Captures by value because the returned function outlives this call and the references passed
    // to it.
    return [=](const QString &name, const QString &value) {
        if (name == preferred || name == fallback) {
            return std::make_pair(key, Json(chosen.toStdString()));
        }
        return std::make_pair(name, Json(value.toStdString()));
    };
}

std::optional<Json> toggleRequest(const char *commandWord, const CliOptions &options) {
    if (!options.has(QStringLiteral("uuid"))) {
        return missing(QStringLiteral("Missing --uuid parameter"));
    }
    if (!options.has(QStringLiteral("enable")) && !options.has(QStringLiteral("disable"))) {
        return missing(QStringLiteral("Missing --enable or --disable"));
    }
    Json json = request(commandWord, QStringLiteral("toggle"));
    json["uuid"] = text(options, QStringLiteral("uuid"));
    // Follows --enable alone: with only --disable it is false. conflictingOptions reports a line
    // that has both.
    json["enabled"] = options.has(QStringLiteral("enable"));
    return json;
}

// Checks that the named options are present, in order.
std::optional<Json> requireAll(const CliOptions &options, std::initializer_list<const char *> names) {
    // Stops at the first name that is absent, so one error is printed at a time. Only presence is
    // tested; an option with an empty value passes.
    for (const char *name : names) {
        if (!options.has(QString::fromLatin1(name))) {
            return missing(QStringLiteral("Missing required --%1 parameter").arg(QLatin1String(name)));
        }
    }
    // The empty object just means that the check passed; callers test the result and throw it
    // away.
    return Json::object();
}

std::optional<Json> changeConfirmRequired() {
    return localError("CONFIRM_REQUIRED", QStringLiteral("Changing a protection rule requires --confirm"));
}

// "watchdog create": a whitelist rule that is switched on at once lets operations through that
// every other rule blocks, so it needs --confirm, which is sent on.
std::optional<Json> watchdogCreate(const CliOptions &options) {
    if (!requireAll(options, {"target", "type", "nature"})) {
        return std::nullopt;
    }
    const bool confirmed = options.has(QStringLiteral("confirm"));
    // A whitelist rule created with --disable lets nothing through yet, so it needs no --confirm.
    // Leaving --disable out counts as switched on.
    const bool enabledWhitelist = options.value(QStringLiteral("nature")) == QLatin1String("whitelist") &&
                                  !options.has(QStringLiteral("disable"));
    if (enabledWhitelist && !confirmed) {
        return localError("CONFIRM_REQUIRED", QStringLiteral("Enabling a whitelist rule requires --confirm"));
    }
    Json json = request("watchdog", QStringLiteral("create"));
    const QString target = options.value(QStringLiteral("target"));
    // A folder rule names a folder; a file rule's pattern such as "*.tmp" goes as typed.
    const bool fileRule = options.value(QStringLiteral("type")) == QLatin1String("file");
    // Making a pattern absolute would turn "*.tmp" into a path below the caller's folder, so a
    // file rule is only normalised.
    json["target"] = fileRule ? Json(CliRunner::_normalizePath(target).toStdString()) : localPath(target);
    json["type"] = text(options, QStringLiteral("type"));
    json["nature"] = text(options, QStringLiteral("nature"));
    json["description"] = textOrNull(options, QStringLiteral("description"));
    // Sent as the text "true" or as null, unlike confirm below, which is a boolean and is left out
    // when not given.
    json["disable"] = options.has(QStringLiteral("disable")) ? Json("true") : Json(nullptr);
    if (confirmed) {
        json["confirm"] = true;
    }
    return json;
}

// "watchdog update": a change of target, type or nature needs --confirm. Whether a relative
// target names a folder depends on the stored type, which only the window process knows: it is
// refused here unless the update itself makes the rule a file rule (a pattern such as "*.tmp").
std::optional<Json> watchdogUpdate(const CliOptions &options) {
    if (!options.has(QStringLiteral("uuid"))) {
        return missing(QStringLiteral("Missing --uuid parameter"));
    }
    // A change of the description alone goes through without --confirm.
    const bool changesGuard = options.has(QStringLiteral("target")) || options.has(QStringLiteral("type")) ||
                              options.has(QStringLiteral("nature"));
    if (changesGuard && !options.has(QStringLiteral("confirm"))) {
        return changeConfirmRequired();
    }
    const QString target = options.value(QStringLiteral("target"));
    const bool fileRule = options.value(QStringLiteral("type")) == QLatin1String("file");
    // A path counts as relative when making it absolute changes it. An absent or empty target is
    // not relative, so an update without --target passes. "--target docs" is refused, while
    // "--target docs --type file" is sent as a pattern.
    const bool relative = !target.isEmpty() && CliRunner::_absolutePath(target) != target;
    if (!fileRule && relative) {
        return missing(QStringLiteral("--target must be an absolute path (or use --type file for a file pattern)"));
    }
    return passThroughUpdate("watchdog", options, [](const QString &name, const QString &value) {
        // By now the target is either absolute or a file pattern, so normalising it is enough.
        const QString sent = name == QLatin1String("target") ? CliRunner::_normalizePath(value) : value;
        return std::make_pair(name, Json(sent.toStdString()));
    });
}

// "watchdog toggle": switching a rule off needs --confirm, which is sent on. Whether the rule
// switched on is a whitelist only the window process knows: it asks for the confirm then.
std::optional<Json> watchdogToggle(const CliOptions &options) {
    // The shared checks run first: a missing uuid or a missing --enable and --disable is reported
    // before any confirm is asked for. When they fail, their error is already printed and none is
    // handed on.
    std::optional<Json> json = toggleRequest("watchdog", options);
    if (!json) {
        return json;
    }
    // --disable alone is refused here; --enable alone is sent without a confirm key, and the
    // window process decides.
    if (options.has(QStringLiteral("confirm"))) {
        (*json)["confirm"] = true;
    } else if (!(*json)["enabled"].get<bool>()) {
        return changeConfirmRequired();
    }
    return json;
}

// The caller has already checked --uuid. The options then pick one of three commands: --paths
// gives "execute-batch", otherwise --all gives "execute-all", otherwise "execute" with a single
// path.
std::optional<Json> executeRequest(const CliOptions &options) {
    if (!options.has(QStringLiteral("confirm"))) {
        return localError("EXECUTE_CONFIRM_REQUIRED", QStringLiteral("Execute requires --confirm"));
    }
    if (options.has(QStringLiteral("paths"))) {
        Json paths = Json::array();
        for (const QString &piece : options.value(QStringLiteral("paths")).split(QLatin1Char(','))) {
            // Trimming is only for the test; the piece itself goes on with its blanks, because
            // filePath decides whether they belong to the name. "a.txt, ,b.txt" gives two paths. A
            // comma always separates, so a name containing one cannot be given this way.
            if (!piece.trimmed().isEmpty()) {
                paths.push_back(filePath(piece));
            }
        }
        // Reached when --paths has no value or holds only commas and blanks; an empty batch is
        // never sent.
        if (paths.empty()) {
            return missing(QStringLiteral("--paths is empty"));
        }
        Json json = request("auto-rules", QStringLiteral("execute-batch"));
        json["uuid"] = text(options, QStringLiteral("uuid"));
        json["paths"] = std::move(paths);
        return json;
    }
    if (options.has(QStringLiteral("all"))) {
        Json json = request("auto-rules", QStringLiteral("execute-all"));
        json["uuid"] = text(options, QStringLiteral("uuid"));
        return json;
    }
    Json json = request("auto-rules", QStringLiteral("execute"));
    json["uuid"] = text(options, QStringLiteral("uuid"));
    // A missing --path is not refused here but sent as null.
    json["path"] =
        options.has(QStringLiteral("path")) ? filePath(options.value(QStringLiteral("path"))) : Json(nullptr);
    addConfirmations(json, options);
    return json;
}

std::optional<Json> autoRulesUpdate(const CliOptions &options) {
    std::optional<Json> json =
        passThroughUpdate("auto-rules", options, [](const QString &name, const QString &value) {
            // The source is made absolute as in create, so a rule gets the same form of path from
            // both commands.
            if (name == QLatin1String("source")) {
                return std::make_pair(name, localPath(value));
            }
            return std::make_pair(name, ruleOption(name, value));
        });
    // None means passThroughUpdate has already printed its error.
    if (json) {
        // The confirmations replace the bare confirm flag of the other commands.
        json->erase("confirm");
        addConfirmations(*json, options);
    }
    return json;
}

// The two template commands differ only in the names of their JSON option and key.
struct TemplateCommand {
    // The part of the command before the dot, as passed to request().
    const char *word;
    // The JSON text comes from the preferred option, else the fallback, and goes under key.
    const char *preferred;
    // A second name for the same option, read only when the preferred one is absent.
    const char *fallback;
    const char *key;
    // Whether create sends a "logic" key. Update does not look at this and passes a given --logic
    // through in either case.
    bool hasLogic;
    // Applied to the JSON text before it is sent, in create and in update.
    JsonTextForm form;
};

std::optional<Json> templateRequest(const TemplateCommand &kind, const QString &subcommand,
                                    const CliOptions &options) {
    const QString preferred = QString::fromLatin1(kind.preferred);
    const QString fallback = QString::fromLatin1(kind.fallback);
    if (subcommand == QLatin1String("list") || subcommand == QLatin1String("show")) {
        return listOrShow(kind.word, subcommand, options);
    }
    if (subcommand == QLatin1String("create")) {
        // Presence decides, not content: an empty preferred option beside a filled fallback still
        // gives empty text and is refused below.
        const QString jsonText = options.has(preferred) ? options.value(preferred) : options.value(fallback);
        // The name is checked before the JSON text, so a line lacking both reports the name.
        if (!requireAll(options, {"name"})) {
            return std::nullopt;
        }
        if (jsonText.isEmpty()) {
            return missing(QStringLiteral("Missing --%1 parameter").arg(preferred));
        }
        Json json = request(kind.word, subcommand);
        json["name"] = text(options, QStringLiteral("name"));
        json[kind.key] = kind.form(jsonText).toStdString();
        if (kind.hasLogic) {
            json["logic"] = textOrNull(options, QStringLiteral("logic"));
        }
        json["description"] = textOrNull(options, QStringLiteral("description"));
        return json;
    }
    // Update needs only the uuid; name, JSON and description are sent just when they are given.
    if (subcommand == QLatin1String("update")) {
        return passThroughUpdate(
            kind.word, options,
            jsonAlias(options, preferred, fallback, QString::fromLatin1(kind.key), kind.form));
    }
    if (subcommand == QLatin1String("delete")) {
        return deleteRequest(kind.word, options);
    }
    return unknownSubcommand(subcommand);
}

} // namespace

// Subcommands with checks of their own are handled first. Those that remain all need a uuid and
// share the code at the end.
std::optional<Json> CliRunner::_buildAutoRulesRequest(const QString &subcommand, const CliOptions &options) {
    const bool hasUuid = options.has(QStringLiteral("uuid"));
    if (subcommand == QLatin1String("list")) {
        Json json = request("auto-rules", subcommand);
        // The flag goes as the text "true", and its absence as null rather than false.
        json["enabled"] = options.has(QStringLiteral("enabled")) ? Json("true") : Json(nullptr);
        return json;
    }
    if (subcommand == QLatin1String("create")) {
        return _buildCreateRequest(options);
    }
    if (subcommand == QLatin1String("update")) {
        return autoRulesUpdate(options);
    }
    if (subcommand == QLatin1String("delete")) {
        return deleteRequest("auto-rules", options);
    }
    if (subcommand == QLatin1String("toggle")) {
        std::optional<Json> json = toggleRequest("auto-rules", options);
        if (json) {
            // Added whichever way the rule is switched; the confirm is not demanded on this side.
            addConfirmations(*json, options);
        }
        return json;
    }
    if (subcommand == QLatin1String("reorder")) {
        if (!options.has(QStringLiteral("uuids"))) {
            return missing(QStringLiteral("Missing --uuids parameter"));
        }
        Json uuids = Json::array();
        for (const QString &piece : options.value(QStringLiteral("uuids")).split(QLatin1Char(','))) {
            // Pieces are sent in typed order and without trimming: "a,b" gives the list "a", "b".
            uuids.push_back(piece.toStdString());
        }
        Json json = request("auto-rules", subcommand);
        json["uuids"] = std::move(uuids);
        return json;
    }
    // Tested before the uuid, so a misspelt subcommand is reported as unknown and not as lacking a
    // --uuid.
    const bool known = subcommand == QLatin1String("show") || subcommand == QLatin1String("preview") ||
                       subcommand == QLatin1String("execute") || subcommand == QLatin1String("stats");
    if (!known) {
        return unknownSubcommand(subcommand);
    }
    if (!hasUuid) {
        return missing(QStringLiteral("Missing --uuid parameter"));
    }
    if (subcommand == QLatin1String("execute")) {
        return executeRequest(options);
    }
    Json json = request("auto-rules", subcommand);
    json["uuid"] = text(options, QStringLiteral("uuid"));
    // Only preview carries a path; show and stats send just the uuid.
    if (subcommand == QLatin1String("preview")) {
        json["path"] = options.has(QStringLiteral("path")) ? filePath(options.value(QStringLiteral("path")))
                                                           : Json(nullptr);
    }
    return json;
}

// Checks run in the order condition, action, name, source, and the first failure is the one
// printed. Either spelling of condition and of action is enough.
std::optional<Json> CliRunner::_buildCreateRequest(const CliOptions &options) {
    if (!options.has(QStringLiteral("condition")) && !options.has(QStringLiteral("conditions-json"))) {
        return missing(QStringLiteral("Missing --condition or --conditions-json parameter"));
    }
    if (!options.has(QStringLiteral("action")) && !options.has(QStringLiteral("actions-json"))) {
        return missing(QStringLiteral("Missing --action or --actions-json parameter"));
    }
    if (!requireAll(options, {"name", "source"})) {
        return std::nullopt;
    }
    Json json = request("auto-rules", QStringLiteral("create"));
    json["name"] = text(options, QStringLiteral("name"));
    json["source"] = localPath(options.value(QStringLiteral("source")));
    // A rule created without --trigger gets "onCreated".
    json["trigger"] =
        options.has(QStringLiteral("trigger")) ? text(options, QStringLiteral("trigger")) : Json("onCreated");
    json["schedule"] = textOrNull(options, QStringLiteral("schedule"));
    // A real boolean here, unlike the "enabled" of list: a rule is created switched off unless
    // --enable is given.
    json["enabled"] = options.has(QStringLiteral("enable"));
    if (options.has(QStringLiteral("no-subfolders"))) {
        // The key itself carries the flag, with empty text as its value; without the option there
        // is no key.
        json["no-subfolders"] = "";
    }
    // Options not given leave no key, where schedule above is sent as null. ruleOption rewrites
    // the folders in the two action options and leaves the other three as typed.
    for (const char *name : {"condition", "conditions-json", "action", "actions-json", "description"}) {
        if (options.has(QString::fromLatin1(name))) {
            json[name] = ruleOption(QString::fromLatin1(name), options.value(QString::fromLatin1(name)));
        }
    }
    addConfirmations(json, options);
    return json;
}

std::optional<Json> CliRunner::_buildLogsRequest(const QString &subcommand, const CliOptions &options) {
    // Built before the subcommand is known to be valid; on a refusal it is simply dropped.
    Json json = request("logs", subcommand);
    if (subcommand == QLatin1String("list")) {
        // A value that is not a whole number falls back silently: "--limit ten" asks for 10
        // entries.
        json["offset"] = number(options, QStringLiteral("offset"), 0);
        json["limit"] = number(options, QStringLiteral("limit"), 10);
        return json;
    }
    if (subcommand != QLatin1String("show") && subcommand != QLatin1String("rollback")) {
        return unknownSubcommand(subcommand);
    }
    if (!options.has(QStringLiteral("task-id"))) {
        return missing(QStringLiteral("Missing --task-id parameter"));
    }
    // Checked after the task id, so a rollback that lacks both reports the id first.
    if (subcommand == QLatin1String("rollback") && !options.has(QStringLiteral("confirm"))) {
        return localError("ROLLBACK_CONFIRM_REQUIRED", QStringLiteral("Rollback requires --confirm"));
    }
    // The option is spelt with a hyphen, the key with an underscore.
    json["task_id"] = text(options, QStringLiteral("task-id"));
    if (subcommand == QLatin1String("rollback")) {
        json["confirm"] = true;
    }
    return json;
}

// List, show and delete use the shared builders; create, update and toggle have their own because
// a change that weakens protection needs --confirm.
std::optional<Json> CliRunner::_buildWatchdogRequest(const QString &subcommand, const CliOptions &options) {
    if (subcommand == QLatin1String("list") || subcommand == QLatin1String("show")) {
        return listOrShow("watchdog", subcommand, options);
    }
    if (subcommand == QLatin1String("create")) {
        return watchdogCreate(options);
    }
    if (subcommand == QLatin1String("update")) {
        return watchdogUpdate(options);
    }
    if (subcommand == QLatin1String("delete")) {
        return deleteRequest("watchdog", options);
    }
    if (subcommand == QLatin1String("toggle")) {
        return watchdogToggle(options);
    }
    return unknownSubcommand(subcommand);
}

std::optional<Json> CliRunner::_buildConditionTemplatesRequest(const QString &subcommand,
                                                               const CliOptions &options) {
    // --conditions-json, or else --json, is sent under the key "json" exactly as typed, and create
    // adds "logic".
    return templateRequest({"condition-templates", "conditions-json", "json", "json", true, asTyped},
                           subcommand, options);
}

std::optional<Json> CliRunner::_buildActionTemplatesRequest(const QString &subcommand,
                                                            const CliOptions &options) {
    // Their actions name folders as rule actions do.
    return templateRequest(
        {"action-templates", "actions-json", "actions", "actions", false, cli_action_folders::inJsonList},
        subcommand, options);
}

// Has no toggle: that word ends in the unknown subcommand error like any other.
std::optional<Json> CliRunner::_buildFileTypesRequest(const QString &subcommand, const CliOptions &options) {
    if (subcommand == QLatin1String("list") || subcommand == QLatin1String("show")) {
        return listOrShow("file-types", subcommand, options);
    }
    if (subcommand == QLatin1String("create")) {
        if (!requireAll(options, {"name", "extensions"})) {
            return std::nullopt;
        }
        Json json = request("file-types", subcommand);
        json["name"] = text(options, QStringLiteral("name"));
        // The list of extensions is sent as one text, neither split nor checked here.
        json["extensions"] = text(options, QStringLiteral("extensions"));
        return json;
    }
    if (subcommand == QLatin1String("update")) {
        return passThroughUpdate("file-types", options, unchanged());
    }
    if (subcommand == QLatin1String("delete")) {
        return deleteRequest("file-types", options);
    }
    return unknownSubcommand(subcommand);
}

std::optional<Json> CliRunner::_buildCommonDirsRequest(const QString &subcommand, const CliOptions &options) {
    Json json = request("common-dirs", subcommand);
    if (subcommand == QLatin1String("list")) {
        return json;
    }
    // Add and remove need the same single option, so they share the rest of the method.
    if (subcommand != QLatin1String("add") && subcommand != QLatin1String("remove")) {
        return unknownSubcommand(subcommand);
    }
    if (!options.has(QStringLiteral("path"))) {
        return missing(QStringLiteral("Missing --path parameter"));
    }
    // Both subcommands put the path through the same steps, so the same text typed in the same
    // folder names the same entry when it is removed.
    json["path"] = localPath(options.value(QStringLiteral("path")));
    return json;
}

std::optional<Json> CliRunner::_buildFeedbackRequest(const QString &subcommand, const CliOptions &options) {
    Json json = request("feedback", subcommand);
    if (subcommand == QLatin1String("submit")) {
        for (const char *name : {"title", "content"}) {
            // Tests the value and not just presence, so a --title without text is refused too. The
            // title is looked at before the content.
            if (options.value(QString::fromLatin1(name)).isEmpty()) {
                return missing(QStringLiteral("Missing --%1 parameter").arg(QLatin1String(name)));
            }
            json[name] = text(options, QString::fromLatin1(name));
        }
        return json;
    }
    if (subcommand == QLatin1String("list")) {
        // Pages count from 1 by default, and the default limit is 20 where the logs use 10.
        json["page"] = number(options, QStringLiteral("page"), 1);
        json["limit"] = number(options, QStringLiteral("limit"), 20);
        return json;
    }
    if (subcommand == QLatin1String("show")) {
        if (!options.has(QStringLiteral("id"))) {
            return missing(QStringLiteral("Missing --id parameter"));
        }
        // Only an absent --id is refused; a value that is not a whole number is sent as 0.
        json["id"] = number(options, QStringLiteral("id"), 0);
        return json;
    }
    return unknownSubcommand(subcommand);
}

} // namespace quillmarsh
