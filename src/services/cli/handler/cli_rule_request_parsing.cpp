// How the command handler reads the condition and action options of "auto-rules.create" and
// "auto-rules.update": JSON lists, the short forms, the warnings and the checks.
#include "core/bounded_json.h"
#include "services/cli/handler/cli_command_handler.h"
#include "services/cli/handler/cli_request_keys.h"
#include "services/tool_models/mcp_tool_exception.h"

#include <QHash>

namespace quillmarsh {

namespace {

using Json = CliCommandHandler::Json;
using cli_keys::holds;
using cli_keys::valueOf;

std::string utf8(const QString &value) {
    return value.toStdString();
}

// Builds the answer rather than raising, so the validators can hand it back as a value.
Json invalidParameter(const char *message) {
    return cli_ipc::errorResponse("INVALID_PARAMETER", std::string(message));
}

// A non-empty text under the key, else none.
std::optional<QString> filledText(const Json &request, const char *key) {
    const Json &value = valueOf(request, key);
    if (!value.is_string() || value.get<std::string>().empty()) {
        return std::nullopt;
    }
    return QString::fromStdString(value.get<std::string>());
}

// Text of blanks only counts as blank, and so does a value that is no text: a name given as the
// number 5 is answered as missing.
bool blank(const Json &request, const char *key) {
    const Json &value = valueOf(request, key);
    return !value.is_string() || QString::fromStdString(value.get<std::string>()).trimmed().isEmpty();
}

// A word that is not in the table is its own type, so a full name such as "extensionFilter" works
// too and an unknown one is passed on unchecked. The lookup is case-sensitive: "EXT" stays "EXT".
QString conditionTypeOf(const QString &prefix) {
    static const QHash<QString, QString> types{
        {QStringLiteral("ext"), QStringLiteral("extensionFilter")},
        {QStringLiteral("size"), QStringLiteral("fileSizeCheck")},
        {QStringLiteral("name"), QStringLiteral("fileNameMatch")},
        {QStringLiteral("ctime"), QStringLiteral("creationTimeCheck")},
        {QStringLiteral("mtime"), QStringLiteral("modifiedTimeCheck")},
        {QStringLiteral("content"), QStringLiteral("contentKeywordMatch")},
        {QStringLiteral("path"), QStringLiteral("pathExclude")},
    };
    return types.value(prefix, prefix);
}

// Unknown words pass through unchanged, as with conditions.
QString actionTypeOf(const QString &word) {
    static const QHash<QString, QString> types{
        {QStringLiteral("move"), QStringLiteral("moveFile")},     {QStringLiteral("copy"), QStringLiteral("copyFile")},
        {QStringLiteral("delete"), QStringLiteral("deleteFile")}, {QStringLiteral("rename"), QStringLiteral("renameFile")},
        {QStringLiteral("compress"), QStringLiteral("compress")}, {QStringLiteral("unzip"), QStringLiteral("unzip")},
    };
    return types.value(word, word);
}

Json condition(const QString &type, const QString &op, const QString &value) {
    Json item = Json::object();
    item["type"] = utf8(type);
    item["op"] = utf8(op);
    item["value"] = utf8(value);
    return item;
}

// The parts of a short condition text joined back into conditions: a part without ":" that
// follows a condition belongs to it ("jpg,png" stays one value).
QStringList conditionTexts(const QString &text) {
    QStringList conditions;
    for (const QString &part : text.split(u',')) {
        // The first part starts a condition even without ":". So "report,ext:jpg,png" gives
        // "report" and "ext:jpg,png", while "a,b" stays one condition.
        if (!part.contains(u':') && !conditions.isEmpty()) {
            conditions.last() += u',' + part;
        } else {
            conditions << part;
        }
    }
    return conditions;
}

// The JSON list, else the short form of the fallback key, else none.
template <typename ShortForm>
std::optional<Json> resolveList(const Json &request, const char *jsonKey, const char *underscoreKey,
                                const char *shortKey, ShortForm shortForm) {
    // The underscore spelling is read only when the hyphen key is absent altogether; a hyphen key
    // holding null still hides it.
    const Json &given = request.contains(jsonKey) ? valueOf(request, jsonKey) : valueOf(request, underscoreKey);
    // A JSON list wins over the short form, even when it is []. An empty text falls through to the
    // short form, and so does a value that is neither list nor text.
    if (given.is_array() || (given.is_string() && !given.get<std::string>().empty())) {
        return CliCommandHandler::_parseJsonArray(given);
    }
    if (const std::optional<QString> text = filledText(request, shortKey)) {
        return shortForm(*text);
    }
    return std::nullopt;
}

QString quotedPart(const QString &part) {
    return u'"' + part + u'"';
}

} // namespace

// The comparison is exact, so "True", "1" and the number 1 are false.
bool CliCommandHandler::_parseBool(const Json &value) {
    return (value.is_boolean() && value.get<bool>()) || (value.is_string() && value.get<std::string>() == "true");
}

Json CliCommandHandler::_parseJsonArray(const Json &value) {
    if (value.is_array()) {
        return value;
    }
    if (!value.is_string() || value.get<std::string>().empty()) {
        return Json::array();
    }
    std::string why;
    JsonRefusal refusal = JsonRefusal::notJson;
    // The reader reports failure through a discarded value, with the reason in why and its kind in
    // refusal.
    const Json parsed = parseStoredJson<Json>(value.get<std::string>(), &why, &refusal);
    // This has to come before the general check for a discarded value, which would otherwise
    // answer a bounds refusal as INVALID_JSON.
    if (parsed.is_discarded() && refusal == JsonRefusal::beyondBounds) {
        throw McpToolException(400, QStringLiteral("INVALID_PARAMETER"),
                               QStringLiteral("JSON value refused: ") + QString::fromStdString(why));
    }
    if (parsed.is_discarded()) {
        throw McpToolException(400, QStringLiteral("INVALID_JSON"),
                               QStringLiteral("Failed to parse JSON: ") + QString::fromStdString(why));
    }
    // A discarded value is no array either, so this test comes last to keep the parser's own
    // reason. It refuses well-formed JSON of another kind, such as {"type":"moveFile"} without
    // surrounding brackets.
    if (!parsed.is_array()) {
        throw McpToolException(400, QStringLiteral("INVALID_JSON"), QStringLiteral("Expected a JSON array"));
    }
    return parsed;
}

// Expects the mapped type, not the short prefix, because the type decides the wording:
// "creationTimeCheck" with ">X" gives "after" and "X", "fileSizeCheck" with ">X" gives
// "greaterThan" and "X". Without a leading sign the whole rest is kept under "contains".
std::pair<QString, QString> CliCommandHandler::_extractOp(const QString &rest, const QString &type) {
    const bool isTime = type == QLatin1String("creationTimeCheck") || type == QLatin1String("modifiedTimeCheck");
    if (rest.startsWith(u'>')) {
        return {isTime ? QStringLiteral("after") : QStringLiteral("greaterThan"), rest.mid(1)};
    }
    if (rest.startsWith(u'<')) {
        return {isTime ? QStringLiteral("before") : QStringLiteral("lessThan"), rest.mid(1)};
    }
    if (rest.startsWith(u'=')) {
        return {QStringLiteral("equals"), rest.mid(1)};
    }
    return {QStringLiteral("contains"), rest};
}

// For "ext:jpg,png,size:>10MB" the parts are joined to "ext:jpg,png" and "size:>10MB", which give
// extensionFilter contains "jpg,png" and fileSizeCheck greaterThan "10MB". The values stay text.
Json CliCommandHandler::_parseSimpleConditions(const QString &text) {
    Json conditions = Json::array();
    if (text.isEmpty()) {
        return conditions;
    }
    for (const QString &entry : conditionTexts(text)) {
        const qsizetype colon = entry.indexOf(u':');
        // Zero or less covers both no colon and a leading one; either way the whole entry, colon
        // included, becomes a file name condition.
        if (colon <= 0) {
            conditions.push_back(condition(QStringLiteral("fileNameMatch"), QStringLiteral("contains"), entry));
            continue;
        }
        const QString type = conditionTypeOf(entry.left(colon));
        const auto [op, value] = _extractOp(entry.mid(colon + 1), type);
        conditions.push_back(condition(type, op, value));
    }
    return conditions;
}

// Cuts at the first colon only, so "move:C:/Target" gives moveFile with destination "C:/Target".
// Commas are not separators here and stay in the path.
Json CliCommandHandler::_parseSimpleActions(const QString &text) {
    Json actions = Json::array();
    if (text.isEmpty()) {
        return actions;
    }
    const qsizetype colon = text.indexOf(u':');
    const QString word = colon <= 0 ? text : text.left(colon);
    const QString rest = colon < 0 ? QString() : text.mid(colon + 1);
    Json action = Json::object();
    action["type"] = utf8(actionTypeOf(word));
    // A word alone, such as "delete", gives an action without this key; createRule marks a move or
    // copy without it as incomplete.
    if (!rest.isEmpty()) {
        action["destination"] = utf8(rest);
    }
    actions.push_back(std::move(action));
    return actions;
}

std::optional<Json> CliCommandHandler::_resolveConditions(const Json &request) {
    return resolveList(request, "conditions-json", "conditions_json", "condition", &_parseSimpleConditions);
}

Json CliCommandHandler::_parseActionList(const Json &value) {
    Json actions = _parseJsonArray(value);
    // The check runs on the parsed list because a JSON text can write U+0000 as an escape that
    // turns into the character only when parsed.
    cli_keys::requireNoNul(actions, "actions");
    return actions;
}

std::optional<Json> CliCommandHandler::_resolveActions(const Json &request) {
    std::optional<Json> actions = resolveList(request, "actions-json", "actions_json", "action", &_parseSimpleActions);
    // This covers the short form as well; the error names "actions" whichever key the list came
    // from.
    if (actions) {
        cli_keys::requireNoNul(*actions, "actions");
    }
    return actions;
}

// A bare type word is left out, blanks and case ignored: "jpg" gives true, " EXT " gives false.
bool CliCommandHandler::_looksLikeNoColonCondition(const QString &part) {
    static const QStringList prefixes{QStringLiteral("ext"),   QStringLiteral("name"),  QStringLiteral("size"),
                                      QStringLiteral("ctime"), QStringLiteral("mtime"), QStringLiteral("content"),
                                      QStringLiteral("path")};
    return !part.contains(u':') && !prefixes.contains(part.trimmed().toLower());
}

// Reads only the short forms as typed; JSON lists draw no warning. A key that is missing, empty or
// no text is passed over.
QStringList CliCommandHandler::_collectCreateWarnings(const Json &request) {
    QStringList warnings;
    if (const std::optional<QString> text = filledText(request, "condition")) {
        for (const QString &part : text->split(u',')) {
            if (_looksLikeNoColonCondition(part)) {
                warnings << QStringLiteral("Condition ") + quotedPart(part) + QStringLiteral(" has no type prefix (e.g. ") +
                                quotedPart(QStringLiteral("ext:jpg")) + QStringLiteral("). Treated as filename match.");
            }
        }
    }
    if (const std::optional<QString> text = filledText(request, "action")) {
        for (const QString &part : text->split(u',')) {
            if (!part.contains(u':') && !part.trimmed().isEmpty()) {
                warnings << QStringLiteral("Action ") + quotedPart(part) + QStringLiteral(" has no type prefix (e.g. ") +
                                quotedPart(QStringLiteral("move:C:/Target")) + QStringLiteral("). May not work as expected.");
            }
        }
    }
    return warnings;
}

// The checks run in order and the first failure is the answer, so a request lacking both name and
// source hears of the name only. createRule relies on this before it reads both as text.
std::optional<Json> CliCommandHandler::_validateCreateRequest(const Json &request) {
    if (blank(request, "name")) {
        return invalidParameter("Missing --name parameter");
    }
    if (blank(request, "source")) {
        return invalidParameter("Missing --source parameter");
    }
    if (!holds(request, "condition") && !holds(request, "conditions-json")) {
        return invalidParameter("Missing --condition or --conditions-json parameter");
    }
    if (!holds(request, "action") && !holds(request, "actions-json")) {
        return invalidParameter("Missing --action or --actions-json parameter");
    }
    return std::nullopt;
}

std::optional<Json> CliCommandHandler::_validateUpdateRequest(const Json &request) {
    if (blank(request, "uuid")) {
        return invalidParameter("Missing --uuid parameter");
    }
    return std::nullopt;
}

// Presence alone decides: {"no-subfolders":false} also gives false.
bool CliCommandHandler::_parseIncludeSubfolders(const Json &request) {
    return !request.contains("no-subfolders");
}

} // namespace quillmarsh
