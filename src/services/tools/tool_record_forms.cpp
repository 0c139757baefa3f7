/*
 * Writes rules, actions, operation logs and watchdog rules as the JSON objects that tool answers
 * carry, together with readable labels and summaries for actions. An action's stored parameter
 * text is decoded once into an object, and that object feeds its summary, its terminal flag and
 * its "params" key. The detailed form of a rule extends the short form, which in turn serializes
 * each action in order. Absent optional values become null, an empty string or a left-out key,
 * depending on the field.
 */
#include "core/app_logger.h"
#include "core/bounded_json.h"
#include "services/actions/action_utils.h"
#include "services/tools/tool_json_text.h"
#include "services/tools/tool_service.h"

namespace quillmarsh {

namespace {

using namespace tool_text;

// Converted to UTC before formatting, so the text does not depend on the time zone the value was
// held in.
ToolJson utcText(const DateTime &value) {
    return text(value.toUtc().toIso8601String());
}

// The text form of a parameter: a JSON string as it is, anything else as JSON text; absent for a
// missing or null value.
std::optional<QString> paramText(const ToolJson &params, const char *key) {
    const auto found = params.find(key);
    if (found == params.end() || found->is_null()) {
        return std::nullopt;
    }
    return QString::fromStdString(found->is_string() ? found->get<std::string>() : found->dump());
}

// A parameter that holds an empty string is present, so it wins over the fallback.
QString paramTextOr(const ToolJson &params, const char *key, const QString &fallback) {
    return paramText(params, key).value_or(fallback);
}

// Text made only of white space counts as blank, just as an absent value does.
bool isBlank(const std::optional<QString> &value) {
    return !value || value->trimmed().isEmpty();
}

// The action's own field when it is set and not empty, else the parameter, else the fallback.
QString fieldOrParam(const std::optional<QString> &field, const ToolJson &params, const char *key,
                     const QString &fallback) {
    // Only emptiness is tested here, not blankness: a field holding a single space still wins over
    // the parameter.
    if (field && !field->isEmpty()) {
        return *field;
    }
    return paramTextOr(params, key, fallback);
}

const QString kUnspecified = QStringLiteral("Unspecified");

// With the verb "Move to", the destination "D:/Docs" and the subPath "2024", the result is "Move
// to: D:/Docs/2024". Without a destination or a "target" parameter it reads "Move to:
// Unspecified".
QString transferSummary(const QString &verb, const ActionItem &action, const ToolJson &params) {
    QString summary =
        verb + QStringLiteral(": ") + fieldOrParam(action.destination, params, "target", kUnspecified);
    const std::optional<QString> subPath = paramText(params, "subPath");
    // A blank subfolder is skipped, so the summary does not end in a bare slash.
    if (!isBlank(subPath)) {
        summary += u'/' + *subPath;
    }
    return summary;
}

QString createDirSummary(const ToolJson &params) {
    QStringList parts;
    // The order of the keys is the order of the path: "/data" and "new" give "/data/new". A blank
    // part is left out along with its slash, so a folder name alone stands by itself.
    for (const char *key : {"basePath", "folderName"}) {
        const std::optional<QString> part = paramText(params, key);
        if (!isBlank(part)) {
            parts << *part;
        }
    }
    return QStringLiteral("Create directory: ") + (parts.isEmpty() ? kUnspecified : parts.join(u'/'));
}

QString renameSummary(const ActionItem &action, const ToolJson &params) {
    QString summary =
        QStringLiteral("New filename: ") +
        fieldOrParam(action.renameTemplate, params, "template", QStringLiteral("[original filename]"));
    // The regex part appears only for a pattern that is not empty. A missing replacement is shown
    // as nothing after the arrow.
    const QString regex = paramTextOr(params, "regex", QString());
    if (!regex.isEmpty()) {
        summary += QStringLiteral(" (regex: /") + regex + QStringLiteral("/ → ") +
                   paramTextOr(params, "regexReplace", QString()) + u')';
    }
    return summary;
}

QString unzipSummary(const ActionItem &action, const ToolJson &params) {
    // The destination is looked at only in "custom" mode. An absent parameter compares unequal to
    // any text, so a missing targetMode gives the current folder and a missing postAction keeps
    // the archive.
    const QString target =
        paramText(params, "targetMode") == QStringLiteral("custom")
            ? fieldOrParam(action.destination, params, "target", QStringLiteral("Specified directory"))
            : QStringLiteral("Current folder");
    const QString post = paramText(params, "postAction") == QStringLiteral("delete")
                             ? QStringLiteral("Delete original archive")
                             : QStringLiteral("Keep original archive");
    return QStringLiteral("Extract to: ") + target + QStringLiteral("; Post: ") + post;
}

QString compressSummary(const ToolJson &params) {
    // The format is shown in capitals, so "7z" reads "7Z", and ZIP is named when none is given.
    QString summary =
        QStringLiteral("Compress to: ") + paramTextOr(params, "format", QStringLiteral("ZIP")).toUpper();
    const auto cleanup = params.find("cleanup");
    // Only the JSON boolean true adds the deletion note; the string "true" does not.
    if (cleanup != params.end() && cleanup->is_boolean() && cleanup->get<bool>()) {
        summary += QStringLiteral(", delete original after success");
    }
    return summary;
}

QString attributesSummary(const ToolJson &params) {
    QStringList parts;
    for (const auto &[key, name] : {std::pair{"readOnly", "ReadOnly:"}, std::pair{"hidden", "Hidden:"}}) {
        const std::optional<QString> change = paramText(params, key);
        // A missing attribute and the word "ignore" both mean no change and add no part. With
        // readOnly "add" and hidden "ignore" the result is "Modify attributes: ReadOnly:Add".
        if (change && *change != QStringLiteral("ignore")) {
            parts << QLatin1String(name) + (*change == QStringLiteral("add") ? QStringLiteral("Add")
                                                                             : QStringLiteral("Remove"));
        }
    }
    // With no attribute changed there is nothing to list, so the plain wording is used instead of
    // a heading with an empty tail.
    return parts.isEmpty() ? QStringLiteral("Modify file attributes")
                           : QStringLiteral("Modify attributes: ") + parts.join(QStringLiteral(", "));
}

ToolJson typeNames(const QList<RuleTriggerType> &triggers) {
    ToolJson names = ToolJson::array();
    for (const RuleTriggerType trigger : triggers) {
        names.push_back(text(enumName(trigger)));
    }
    return names;
}

} // namespace

// The result is an object whatever was stored, so callers can look up keys without checking its
// type first. Blank text, text that does not parse and valid JSON of another kind, such as a list,
// all give an empty object.
ToolJson ToolService::_decodeActionParams(const ActionItem &action) {
    if (isBlank(action.params)) {
        return ToolJson::object();
    }
    std::string why;
    ToolJson decoded = parseStoredJson<ToolJson>(action.params->toStdString(), &why);
    // Failed parsing shows as a discarded value, not as an exception. It is logged at debug level
    // and then falls through to the object test below, which a discarded value does not pass.
    if (decoded.is_discarded()) {
        AppLogger::debug(QStringLiteral("ToolService"),
                         QStringLiteral("Failed to parse JSON params: ") + QString::fromStdString(why));
    }
    return decoded.is_object() ? decoded : ToolJson::object();
}

QString ToolService::_actionLabel(ActionType type) {
    switch (type) {
    case ActionType::moveFile:
        return QStringLiteral("Move to...");
    case ActionType::copyFile:
        return QStringLiteral("Copy to...");
    case ActionType::deleteFile:
        return QStringLiteral("Delete file");
    case ActionType::createDir:
        return QStringLiteral("Create folder");
    case ActionType::renameFile:
        return QStringLiteral("Rename");
    case ActionType::unzip:
        return QStringLiteral("Extract archive");
    case ActionType::compress:
        return QStringLiteral("Compress archive");
    case ActionType::vacuumDir:
        return QStringLiteral("[Deprecated] Clean empty dirs");
    case ActionType::forceRemoveReadOnly:
        return QStringLiteral("Remove read-only");
    case ActionType::modifyFileAttributes:
        return QStringLiteral("Modify file attributes");
    // These types have no wording of their own and leave the switch to be labelled with their enum
    // name.
    case ActionType::intercept:
    case ActionType::rollback:
        break;
    }
    return enumName(type);
}

// Expects the parameters already decoded by _decodeActionParams. An action's own destination or
// template takes precedence over the matching parameter, and types without a summary of their own
// fall back to their label.
QString ToolService::_actionSummary(const ActionItem &action, const ToolJson &params) {
    switch (action.type) {
    case ActionType::moveFile:
        return transferSummary(QStringLiteral("Move to"), action, params);
    case ActionType::copyFile:
        return transferSummary(QStringLiteral("Copy to"), action, params);
    case ActionType::deleteFile:
        // Only the exact word "permanent" announces a permanent deletion; a missing or different
        // mode is described as the recycle bin.
        return QStringLiteral("Delete mode: ") + (paramText(params, "mode") == QStringLiteral("permanent")
                                                      ? QStringLiteral("Permanently delete")
                                                      : QStringLiteral("Move to recycle bin"));
    case ActionType::createDir:
        return createDirSummary(params);
    case ActionType::renameFile:
        return renameSummary(action, params);
    case ActionType::unzip:
        return unzipSummary(action, params);
    case ActionType::compress:
        return compressSummary(params);
    case ActionType::forceRemoveReadOnly:
        return QStringLiteral("Remove file read-only attribute");
    case ActionType::modifyFileAttributes:
        return attributesSummary(params);
    case ActionType::vacuumDir:
    case ActionType::intercept:
    case ActionType::rollback:
        break;
    }
    return _actionLabel(action.type);
}

ToolJson ToolService::_serializeAction(int64_t index, const ActionItem &action) {
    // Decoded once and used three times below, so the summary, the terminal flag and the returned
    // parameters agree with each other.
    const ToolJson params = _decodeActionParams(action);
    // Room for the five keys written every time and the three that depend on the action.
    ToolJson json = objectWithRoom(8);
    json["index"] = index;
    json["type"] = text(enumName(action.type));
    json["label"] = text(_actionLabel(action.type));
    json["summary"] = text(_actionSummary(action, params));
    json["is_terminal"] = action_utils::endsChain(action, ActionParams(nlohmann::json(params)));
    // Blank fields are left out instead of written as null, so a reader must test for the key.
    if (!isBlank(action.destination)) {
        json["destination"] = text(*action.destination);
    }
    if (!isBlank(action.renameTemplate)) {
        json["rename_template"] = text(*action.renameTemplate);
    }
    // Stored text that could not be decoded to an object is empty by now, so it drops the key just
    // as missing parameters do.
    if (!params.empty()) {
        json["params"] = params;
    }
    return json;
}

ToolJson ToolService::_serializeRule(const Rule &rule) {
    ToolJson json = objectWithRoom(10);
    json["uuid"] = text(rule.uuid);
    json["name"] = text(rule.name);
    json["priority"] = rule.priority;
    json["is_enabled"] = rule.isEnabled;
    json["match_mode"] = text(enumName(rule.matchMode));
    // A rule with no stored trigger mode is reported as "event", so the key is not empty.
    json["trigger_mode"] = rule.triggerMode.isEmpty() ? "event" : text(rule.triggerMode);
    json["action_count"] = rule.actions.size();
    json["condition_count"] = rule.conditions.size();
    ToolJson actions = ToolJson::array();
    for (qsizetype i = 0; i < rule.actions.size(); ++i) {
        // The index is the action's position in the rule's list, counted from zero.
        actions.push_back(_serializeAction(i, rule.actions[i]));
    }
    json["actions"] = std::move(actions);
    return json;
}

ToolJson ToolService::_serializeRuleDetail(const Rule &rule) {
    // Starts from the short form, so a key added there shows up in the detailed answer too.
    ToolJson json = _serializeRule(rule);
    // An absent description becomes an empty string, while the source folder metadata below
    // becomes null.
    json["description"] = text(rule.description.value_or(QString()));
    json["source_dirs"] = textList(rule.sourceDirs);
    json["source_dirs_meta"] = textOrNull(rule.sourceDirsMeta);
    json["triggers"] = typeNames(rule.triggers);
    // The stored condition text goes out as a string, with "[]" when there is none. The
    // "conditions" list further down is built separately from the rule's parsed items.
    json["conditions_json"] = text(rule.conditionsJson.value_or(QStringLiteral("[]")));
    ToolJson conditions = ToolJson::array();
    for (const ConditionItem &condition : rule.conditions) {
        ToolJson item = ToolJson::object();
        item["type"] = text(enumName(condition.type));
        item["op"] = text(enumName(condition.operator_));
        // An absent value and an empty one look the same in this list, since both are written as
        // an empty string.
        item["value"] = text(condition.value.value_or(QString()));
        item["label"] = text(condition.label.value_or(QString()));
        conditions.push_back(std::move(item));
    }
    json["conditions"] = std::move(conditions);
    json["is_system_rule"] = rule.isSystemRule;
    json["is_deleted"] = rule.isDeleted;
    json["debounce_seconds"] = rule.debounceSeconds;
    json["schedule_config"] = textOrNull(rule.scheduleConfig);
    json["created_at"] = utcText(rule.createdAt);
    json["updated_at"] = utcText(rule.updatedAt);
    return json;
}

// Every key is written for every record. The optional fields hold null when they are absent, so a
// failed and a successful operation have the same shape.
ToolJson ToolService::_serializeLog(const OperationLog &log) {
    ToolJson json = ToolJson::object();
    json["id"] = log.id;
    json["uid"] = textOrNull(log.uid);
    json["timestamp"] = utcText(log.timestamp);
    json["rule_name"] = text(log.ruleName);
    json["rule_uuid"] = text(log.ruleUuid);
    json["action_type"] = text(enumName(log.actionType));
    json["source_path"] = text(log.sourcePath);
    json["target_path"] = textOrNull(log.targetPath);
    json["success"] = log.success;
    json["error_message"] = textOrNull(log.errorMessage);
    json["message"] = textOrNull(log.message);
    json["undo_meta"] = textOrNull(log.undoMeta);
    return json;
}

ToolJson ToolService::_serializeWatchdogRuleDetail(const Rule &rule) {
    ToolJson json = ToolJson::object();
    json["uuid"] = text(rule.uuid);
    json["target"] = textOrNull(rule.target);
    json["level"] = text(enumName(rule.watchdogLevel));
    json["type"] = text(enumName(rule.watchdogType));
    json["nature"] = text(enumName(rule.watchdogNature));
    json["is_enabled"] = rule.isEnabled;
    json["description"] = text(rule.description.value_or(QString()));
    json["uid"] = textOrNull(rule.uid);
    // Derived from the level and not stored: a rule of any level other than user is reported as
    // read-only.
    json["is_read_only"] = rule.watchdogLevel != WatchdogLevel::user;
    return json;
}

} // namespace quillmarsh
