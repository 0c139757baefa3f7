/*
 * Turns local rules, templates, groups and folders into the JSON payloads of cloud items, and
 * reads conditions, actions and triggers back out of such payloads. Each payload writer builds one
 * ordered object, so the order of the assignments is the order of the keys in the text. The
 * condition and action builders are shared, and their readers mirror them key by key. An absent
 * description travels as null, while some keys of an automatic rule are left out instead. Nothing
 * is kept between calls.
 */
#include "services/library/cloud_payloads.h"

#include "core/bounded_json.h"

#include <array>
#include <utility>

namespace quillmarsh::cloud_payloads {

namespace {

// Read in both directions by triggerWord and triggerFromWord. A trigger kind without an entry here
// would be written as "Manual" and lose its meaning on the way back, so a new kind needs its word
// added.
const std::array<std::pair<RuleTriggerType, const char *>, 5> kTriggerWords{{
    {RuleTriggerType::onCreated, "Create"},
    {RuleTriggerType::onModified, "Modify"},
    {RuleTriggerType::onDeleted, "Delete"},
    {RuleTriggerType::scheduled, "Scheduled"},
    {RuleTriggerType::manual, "Manual"},
}};

Json textValue(const QString &text) {
    return text.toStdString();
}

Json optionalValue(const std::optional<QString> &text) {
    return text ? textValue(*text) : Json(nullptr);
}

// The stored JSON text decoded, or a discarded value when absent, empty or not JSON.
Json decodedStoredText(const std::optional<QString> &text) {
    // Empty text never reaches the parser. The discarded value is neither array nor object, so
    // callers need only one type test to cover absent, broken and wrongly shaped text.
    if (!text || text->isEmpty()) {
        return Json(Json::value_t::discarded);
    }
    return parseStoredJson<Json>(text->toStdString());
}

// The elements of a folder list that are objects; none when the text is no JSON list.
std::optional<Json> folderMetaList(const std::optional<QString> &text) {
    const Json decoded = decodedStoredText(text);
    if (!decoded.is_array()) {
        return std::nullopt;
    }
    // [{"path":"/a"},3] gives a list of one. A list without objects gives an empty list, not
    // nullopt, so its key is still written.
    Json folders = Json::array();
    for (const Json &element : decoded) {
        if (element.is_object()) {
            folders.push_back(element);
        }
    }
    return folders;
}

Json scheduleObject(const QString &text) {
    const Json decoded = parseStoredJson<Json>(text.toStdString());
    if (!decoded.is_object()) {
        throw PayloadError("scheduleConfig is not a JSON object");
    }
    return decoded;
}

// Any present value as text: a string as it is, anything else as its JSON.
std::optional<QString> anyAsText(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    // Dumping a string would wrap it in quotes, so strings are taken directly; the number 5
    // becomes "5" and a nested object becomes its compact text.
    return found->is_string() ? QString::fromStdString(found->get<std::string>()) : jsonText(*found);
}

Json actionList(const QList<ActionItem> &actions) {
    Json list = Json::array();
    for (const ActionItem &action : actions) {
        list.push_back(actionObject(action));
    }
    return list;
}

} // namespace

QString textOr(const Json &payload, const char *key, const QString &fallback) {
    const auto found = payload.find(key);
    if (found == payload.end() || !found->is_string()) {
        return fallback;
    }
    return QString::fromStdString(found->get<std::string>());
}

std::optional<QString> optionalText(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    if (found == payload.end() || !found->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(found->get<std::string>());
}

// The dump throws when a string inside the value is not valid UTF-8.
QString jsonText(const Json &value) {
    return QString::fromStdString(value.dump());
}

QString triggerWord(RuleTriggerType trigger) {
    for (const auto &[value, word] : kTriggerWords) {
        if (value == trigger) {
            return QString::fromLatin1(word);
        }
    }
    return QStringLiteral("Manual");
}

// The comparison is exact, so "create" in lower case reads as manual.
RuleTriggerType triggerFromWord(const QString &word) {
    for (const auto &[value, text] : kTriggerWords) {
        if (word == QLatin1String(text)) {
            return value;
        }
    }
    return RuleTriggerType::manual;
}

// Absent value and label are written as null, which conditionFromObject reads back as absent.
Json conditionObject(const ConditionItem &condition) {
    Json object = Json::object();
    object["type"] = textValue(enumName(condition.type));
    object["operator"] = textValue(enumName(condition.operator_));
    object["value"] = optionalValue(condition.value);
    object["label"] = optionalValue(condition.label);
    return object;
}

// Never refuses an object: an unknown or missing type falls back to a file name match and such an
// operator to equals. A number stored as the value is kept as its text.
ConditionItem conditionFromObject(const Json &object) {
    ConditionItem condition;
    condition.type = enumOr(object, "type", ConditionType::fileNameMatch);
    condition.operator_ = enumOr(object, "operator", ConditionOperator::equals);
    condition.value = anyAsText(object, "value");
    condition.label = anyAsText(object, "label");
    return condition;
}

Json actionObject(const ActionItem &action) {
    Json object = Json::object();
    object["type"] = textValue(enumName(action.type));
    object["destination"] = optionalValue(action.destination);
    object["conflictStrategy"] = textValue(enumName(action.conflictStrategy));
    object["renameTemplate"] = optionalValue(action.renameTemplate);
    object["params"] = optionalValue(action.params);
    return object;
}

// An object with no usable keys reads as a move with no destination that renames on conflict;
// callers get that default instead of an error.
ActionItem actionFromObject(const Json &object) {
    ActionItem action;
    action.type = enumOr(object, "type", ActionType::moveFile);
    action.destination = anyAsText(object, "destination");
    action.conflictStrategy = enumOr(object, "conflictStrategy", ConflictResolution::rename);
    action.renameTemplate = anyAsText(object, "renameTemplate");
    action.params = anyAsText(object, "params");
    return action;
}

Json ruleTemplatePayload(const Rule &rule) {
    const std::optional<Json> folders = folderMetaList(rule.sourceDirsMeta);
    const Json tree = decodedStoredText(rule.conditionsJson);
    Json payload = Json::object();
    payload["name"] = textValue(rule.name);
    payload["description"] = optionalValue(rule.description);
    Json conditions = Json::array();
    for (const ConditionItem &condition : rule.conditions) {
        conditions.push_back(conditionObject(condition));
    }
    payload["conditions"] = std::move(conditions);
    payload["actions"] = actionList(rule.actions);
    Json triggers = Json::array();
    for (RuleTriggerType trigger : rule.triggers) {
        triggers.push_back(textValue(triggerWord(trigger)));
    }
    payload["triggers"] = std::move(triggers);
    payload["debounceSeconds"] = rule.debounceSeconds;
    payload["matchMode"] = rule.matchMode == RuleMatchMode::all ? "all" : "any";
    if (tree.is_array()) {
        payload["conditionsJson"] = tree;
    }
    if (folders) {
        payload["sourceDirsMeta"] = *folders;
    }
    // An empty mode or schedule leaves its key out, unlike the description, which is sent as null
    // when absent.
    if (!rule.triggerMode.isEmpty()) {
        payload["triggerMode"] = textValue(rule.triggerMode);
    }
    if (rule.scheduleConfig && !rule.scheduleConfig->isEmpty()) {
        // May throw, which abandons the half-built payload; the caller gets a whole payload or
        // none.
        payload["scheduleConfig"] = scheduleObject(*rule.scheduleConfig);
    }
    return payload;
}

Json conditionTemplatePayload(const Rule &rule) {
    // No stored tree counts as an empty one and is sent as []. Stored text that is valid JSON of
    // another type, such as an object, passes through unchanged, since only a parse failure is
    // refused here.
    Json tree = Json::array();
    if (rule.conditionsJson && !rule.conditionsJson->isEmpty()) {
        tree = parseStoredJson<Json>(rule.conditionsJson->toStdString());
        if (tree.is_discarded()) {
            throw PayloadError("conditionsJson is not valid JSON");
        }
    }
    Json payload = Json::object();
    payload["name"] = textValue(rule.name);
    payload["description"] = optionalValue(rule.description);
    // The mode any becomes OR; every other mode becomes AND.
    payload["logic"] = rule.matchMode == RuleMatchMode::any ? "OR" : "AND";
    payload["conditionsJson"] = std::move(tree);
    return payload;
}

Json actionTemplatePayload(const Rule &rule) {
    Json payload = Json::object();
    payload["name"] = textValue(rule.name);
    payload["description"] = optionalValue(rule.description);
    payload["actions"] = actionList(rule.actions);
    return payload;
}

Json fileTypeGroupPayload(const Rule &group) {
    Json extensions = Json::array();
    for (const QString &extension : group.extensions) {
        extensions.push_back(textValue(extension));
    }
    Json payload = Json::object();
    payload["name"] = textValue(group.name);
    payload["extensions"] = std::move(extensions);
    return payload;
}

Json commonDirPayload(const QString &path) {
    Json payload = Json::object();
    payload["path"] = textValue(path);
    return payload;
}

Json watchdogRulePayload(const Rule &rule) {
    Json payload = Json::object();
    payload["target"] = optionalValue(rule.target);
    payload["type"] = textValue(enumName(rule.watchdogType));
    payload["nature"] = textValue(enumName(rule.watchdogNature));
    payload["isEnabled"] = rule.isEnabled;
    payload["description"] = optionalValue(rule.description);
    return payload;
}

} // namespace quillmarsh::cloud_payloads
