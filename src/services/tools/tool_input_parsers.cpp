/*
 * Turns the JSON input of a rule's conditions and actions into the enum values and items the rest
 * of the program works with. Each field is first read as text, with a fallback word where the key
 * is missing or null, and that word is then looked up as an enum name. Condition and action types
 * also accept short aliases and throw when nothing matches, while operators, triggers and conflict
 * strategies fall back to a default. One method goes from input to JSON instead, giving a
 * condition the short type keys of the condition tree.
 */
#include "services/tool_models/mcp_tool_exception.h"
#include "services/tools/tool_service.h"

#include <QHash>

namespace quillmarsh {

namespace {

// A string comes back without quotation marks and anything else as its JSON text, so the number 5
// and the string "5" both give 5.
QString textOf(const ToolJson &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QString::fromStdString(value.dump());
}

// The text form of a key, absent when the key is missing or null.
std::optional<QString> optionalText(const ToolJson &input, const char *key) {
    const auto found = input.find(key);
    if (found == input.end() || found->is_null()) {
        return std::nullopt;
    }
    return textOf(*found);
}

// The fallback stands in only for a missing or null key. An empty string counts as given and is
// passed on as it is.
QString wordOr(const ToolJson &input, const char *key, const char *fallback) {
    return optionalText(input, key).value_or(QString::fromLatin1(fallback));
}

// The value is handed out only when enumFromName accepts the word, so the zero value it starts
// from never passes for a match.
template <typename E> std::optional<E> byName(const QString &word) {
    E value{};
    return enumFromName(word, value) ? std::optional<E>(value) : std::nullopt;
}

// Marked noreturn because the callers go on to dereference their alias iterator, which is valid
// only when this was not reached.
[[noreturn]] void unknownType(const char *family, const QString &word) {
    throw McpToolException(400, QStringLiteral("INVALID_PARAMETER"),
                           QStringLiteral("Unknown %1 type: ").arg(QLatin1String(family)) + word);
}

// Built on the first call and shared afterwards. Two aliases may lead to one type, as "content"
// and "contentKeyword" do.
const QHash<QString, ConditionType> &conditionAliases() {
    static const QHash<QString, ConditionType> aliases{
        {"ext", ConditionType::extensionFilter},
        {"size", ConditionType::fileSizeCheck},
        {"name", ConditionType::fileNameMatch},
        {"ctime", ConditionType::creationTimeCheck},
        {"mtime", ConditionType::modifiedTimeCheck},
        {"contentKeyword", ConditionType::contentKeywordMatch},
        {"content", ConditionType::contentKeywordMatch},
        {"pathExclude", ConditionType::pathExclude},
        {"path", ConditionType::pathExclude},
        {"fileAttributes", ConditionType::fileAttributesCheck},
    };
    return aliases;
}

// The short keys the condition tree uses for the full type names.
const QHash<QString, QString> &treeKeys() {
    static const QHash<QString, QString> keys{
        {"extensionFilter", "ext"},     {"fileSizeCheck", "size"},
        {"fileNameMatch", "name"},      {"creationTimeCheck", "ctime"},
        {"modifiedTimeCheck", "mtime"}, {"contentKeywordMatch", "contentKeyword"},
        {"pathExclude", "pathExclude"}, {"fileAttributesCheck", "fileAttributes"},
    };
    return keys;
}

const QHash<QString, ActionType> &actionAliases() {
    static const QHash<QString, ActionType> aliases{
        {"move", ActionType::moveFile},     {"copy", ActionType::copyFile},
        {"delete", ActionType::deleteFile}, {"rename", ActionType::renameFile},
        {"compress", ActionType::compress}, {"unzip", ActionType::unzip},
    };
    return aliases;
}

} // namespace

// The full enum name is tried before the aliases, and a word found in neither ends the request
// with a 400 error.
ConditionType ToolService::_parseConditionType(const QString &word) {
    if (const auto named = byName<ConditionType>(word)) {
        return *named;
    }
    const auto alias = conditionAliases().constFind(word);
    if (alias == conditionAliases().constEnd()) {
        unknownType("condition", word);
    }
    return alias.value();
}

// An unknown operator raises no error: it is read as equals, unlike an unknown type.
ConditionOperator ToolService::_parseConditionOperator(const QString &word) {
    return byName<ConditionOperator>(word).value_or(ConditionOperator::equals);
}

RuleTriggerType ToolService::_parseTriggerType(const QString &word) {
    return byName<RuleTriggerType>(word).value_or(RuleTriggerType::onCreated);
}

ActionType ToolService::_parseActionType(const QString &word) {
    if (const auto named = byName<ActionType>(word)) {
        return *named;
    }
    const auto alias = actionAliases().constFind(word);
    if (alias == actionAliases().constEnd()) {
        unknownType("action", word);
    }
    return alias.value();
}

ConflictResolution ToolService::_parseConflictStrategy(const QString &word) {
    return byName<ConflictResolution>(word).value_or(ConflictResolution::rename);
}

ConditionItem ToolService::_parseConditionItem(const ToolJson &input) {
    ConditionItem item;
    item.type = _parseConditionType(wordOr(input, "type", "fileNameMatch"));
    item.operator_ = _parseConditionOperator(wordOr(input, "op", "equals"));
    item.value = optionalText(input, "value");
    item.label = optionalText(input, "label");
    return item;
}

// The words are not checked here: a type without a short key, an alias such as "ext" included,
// passes through unchanged.
ToolJson ToolService::_conditionToJson(const ToolJson &input) {
    const QString type = wordOr(input, "type", "fileNameMatch");
    ToolJson entry = ToolJson::object();
    entry["type"] = treeKeys().value(type, type).toStdString();
    entry["op"] = wordOr(input, "op", "equals").toStdString();
    // The value keeps its JSON type, so 5 stays a number here while _parseConditionItem stores it
    // as text. The contains test must come first, since reading a missing key of a const object is
    // undefined.
    entry["value"] = input.contains("value") ? input["value"] : ToolJson(nullptr);
    entry["isGroup"] = false;
    if (input.contains("label") && !input["label"].is_null()) {
        entry["label"] = input["label"];
    }
    return entry;
}

ActionItem ToolService::_parseActionItem(const ToolJson &input) {
    ActionItem item;
    item.type = _parseActionType(wordOr(input, "type", "moveFile"));
    item.destination = optionalText(input, "destination");
    item.renameTemplate = optionalText(input, "rename_template");
    item.conflictStrategy = _parseConflictStrategy(wordOr(input, "conflict_strategy", "rename"));
    if (input.contains("params") && !input["params"].is_null()) {
        // Kept as JSON text, the form in which an action item carries its parameters.
        item.params = QString::fromStdString(input["params"].dump());
    }
    return item;
}

} // namespace quillmarsh
