/*
 * Turns the tool layer's records into ordered JSON, and reads one of them, the confirm reason,
 * back. Keys come out in the order the code assigns them, so the order of statements is part of
 * the output format. File-local helpers convert strings, lists, dates and optional values, and the
 * larger records are built from the JSON of their parts. Two records name their members once in a
 * putMembers template, which fills either a tree or a text writer, so both forms stay in step.
 */
#include "services/tool_models/tool_records.h"

#include <utility>

namespace quillmarsh {

// An ordered object keeps its members in a vector, which is why room can be reserved. The count is
// a capacity, not a limit: one key too many costs a regrowth, not a lost member.
ToolJson objectWithRoom(std::size_t keys) {
    ToolJson object = ToolJson::object();
    object.get_ref<ToolJson::object_t &>().reserve(keys);
    return object;
}

namespace {

std::string text(const QString &value) {
    return value.toStdString();
}

// Converts before formatting, so the same instant held in local time or in UTC gives one text.
std::string utcText(const DateTime &value) {
    return text(value.toUtc().toIso8601String());
}

ToolJson textList(const QStringList &values) {
    ToolJson list = ToolJson::array();
    for (const QString &value : values) {
        list.push_back(text(value));
    }
    return list;
}

template <typename Record> ToolJson recordList(const std::vector<Record> &records) {
    ToolJson list = ToolJson::array();
    for (const Record &record : records) {
        list.push_back(record.toJson());
    }
    return list;
}

// A tree filled member by member, as JsonObjectText writes one.
class TreeObject {
public:
    explicit TreeObject(std::size_t keys) : json_(objectWithRoom(keys)) {}

    template <typename Value> void put(std::string_view key, const Value &value) {
        // A new key is appended at the end, so the order of put calls is the order of members.
        json_[std::string(key)] = treeValue(value);
    }
    // Needs an expiring object because it moves the tree out; nothing may be put afterwards.
    ToolJson take() && { return std::move(json_); }

private:
    static ToolJson treeValue(const QString &value) { return text(value); }
    static ToolJson treeValue(const QStringList &values) { return textList(values); }
    // Takes whatever is neither QString nor QStringList, such as booleans, integers and ready
    // ToolJson values; the plain overloads win on an exact match.
    template <typename Value> static ToolJson treeValue(const Value &value) { return ToolJson(value); }

    ToolJson json_;
};

// Keys written only when the field is set.
void putIfSet(ToolJson &json, const char *key, const std::optional<QString> &value) {
    if (value) {
        json[key] = text(*value);
    }
}

void putIfSet(ToolJson &json, const char *key, const std::optional<ToolJson> &value) {
    if (value) {
        json[key] = *value;
    }
}

// Keys always written, with null for an absent value.
ToolJson orNull(const std::optional<ToolJson> &value) {
    return value ? *value : ToolJson(nullptr);
}

// A value of another type is kept as its JSON text, so the number 404 reads as "404". An empty
// string counts as present and does not take the fallback.
QString textOr(const nlohmann::json &map, const char *key, const char *fallback) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) {
        return QString::fromUtf8(fallback);
    }
    return QString::fromStdString(found->is_string() ? found->get<std::string>() : found->dump());
}

} // namespace

// The first five arguments are all QString and do not follow the order of the fields, so a swapped
// pair still compiles. Inside std::move the names mean the parameters, not the members.
McpEvent::McpEvent(QString action, QString event, QString eventId, QString message, QString requestId,
                   std::optional<QString> workspaceId, std::optional<double> progress,
                   std::optional<JsonText> result, std::optional<ToolJson> error)
    : event(std::move(event)), eventId(std::move(eventId)), requestId(std::move(requestId)),
      workspaceId(std::move(workspaceId)), action(std::move(action)), timestamp(DateTime::now().toUtc()),
      progress(progress), message(std::move(message)), result(std::move(result)), error(std::move(error)) {}

ToolJson McpEvent::toJson() const {
    ToolJson json = ToolJson::object();
    json["event"] = text(event);
    json["event_id"] = text(eventId);
    json["request_id"] = text(requestId);
    putIfSet(json, "workspace_id", workspaceId);
    json["action"] = text(action);
    json["timestamp"] = utcText(timestamp);
    if (progress) {
        json["progress"] = *progress;
    }
    json["message"] = text(message);
    if (result) {
        // The result is held as written text, so it has to be read back before it can join this
        // tree.
        json["result"] = result->read();
    }
    putIfSet(json, "error", error);
    return json;
}

ToolJson McpRollbackStepResult::toJson() const {
    ToolJson json = ToolJson::object();
    json["step_index"] = stepIndex;
    json["operation_log_id"] = operationLogId;
    json["action_type"] = text(actionType);
    json["source_path"] = text(sourcePath);
    putIfSet(json, "target_path", targetPath);
    json["restore_strategy"] = text(restoreStrategy);
    json["result_status"] = text(resultStatus);
    // The record has no field behind this key; each step writes it as null.
    json["snapshot_id"] = nullptr;
    json["message"] = text(message);
    json["error"] = orNull(error);
    json["timestamp"] = utcText(timestamp);
    return json;
}

ToolJson McpTaskRollbackResult::toJson() const {
    ToolJson json = ToolJson::object();
    json["rollback_attempt_id"] = text(rollbackAttemptId);
    json["task_id"] = text(taskId);
    json["rollback_supported"] = rollbackSupported;
    json["rollback_summary"] = text(rollbackSummary);
    json["rollback_status"] = text(rollbackStatus);
    // The counts are written as stored, not worked out from steps, so whoever fills the record
    // must keep them in line with the list.
    json["step_count"] = stepCount;
    json["succeeded_step_count"] = succeededStepCount;
    json["failed_step_count"] = failedStepCount;
    json["skipped_step_count"] = skippedStepCount;
    putIfSet(json, "latest_error_message", latestErrorMessage);
    json["started_at"] = utcText(startedAt);
    json["completed_at"] = utcText(completedAt);
    json["steps"] = recordList(steps);
    return json;
}

McpConfirmReason McpConfirmReason::fromJson(const nlohmann::json &map) {
    McpConfirmReason reason;
    // Anything but an object, such as null or a list, is read as {}, which gives every field its
    // default.
    const nlohmann::json object = map.is_object() ? map : nlohmann::json::object();
    reason.code = textOr(object, "code", "unknown");
    reason.level = textOr(object, "level", "medium");
    reason.summary = textOr(object, "summary", "");
    const auto flag = object.find("requires_explicit_confirm");
    // Errs towards asking: an absent flag, null, 0 and the string "false" all leave it true.
    reason.requiresExplicitConfirm = !(flag != object.end() && flag->is_boolean() && !flag->get<bool>());
    return reason;
}

ToolJson McpConfirmReason::toJson() const {
    ToolJson json = ToolJson::object();
    json["code"] = text(code);
    json["level"] = text(level);
    json["summary"] = text(summary);
    json["requires_explicit_confirm"] = requiresExplicitConfirm;
    return json;
}

// Copies the record once and lets the expiring overload move out of that copy, so one key list
// serves both and the caller's record stays whole.
ToolJson McpBatchProgressItem::toJson() const & {
    return McpBatchProgressItem(*this).toJson();
}

// Afterwards result and error are still set but hold null, so a second call would write nulls.
// Eight is the number of keys when every optional one is present.
ToolJson McpBatchProgressItem::toJson() && {
    ToolJson json = objectWithRoom(8);
    json["index"] = index;
    json["total"] = total;
    json["status"] = text(status);
    json["file_path"] = text(filePath);
    json["item_request_id"] = text(itemRequestId);
    putIfSet(json, "rule_uuid", ruleUuid);
    if (result) {
        json["result"] = std::move(*result);
    }
    if (error) {
        json["error"] = std::move(*error);
    }
    return json;
}

ToolJson McpPolicyRuleMatch::toJson() const {
    ToolJson json = ToolJson::object();
    json["id"] = text(id);
    json["category"] = text(category);
    json["mode"] = text(mode);
    json["outcome"] = text(outcome);
    json["summary"] = text(summary);
    if (!details.empty()) {
        json["details"] = details;
    }
    return json;
}

// Object needs only a put(key, value). A member added here reaches both the tree and the text; the
// room asked for in toJson() should grow with it.
template <typename Object> void McpActionPreviewStep::putMembers(Object &object) const {
    object.put("index", index);
    object.put("action_type", actionType);
    object.put("label", label);
    object.put("summary", summary);
    object.put("source_path", sourcePath);
    if (targetPath) {
        object.put("target_path", *targetPath);
    }
    object.put("will_overwrite", willOverwrite);
    object.put("is_cross_volume", isCrossVolume);
    object.put("is_destructive", isDestructive);
    object.put("is_terminal", isTerminal);
    object.put("short_circuit_after", shortCircuitAfter);
    object.put("predicted_skip", predictedSkip);
    if (deleteMode) {
        object.put("delete_mode", *deleteMode);
    }
    // Empty params and warnings are omitted, so a reader must take a missing key as none.
    if (!params.empty()) {
        object.put("params", params);
    }
    if (!warnings.isEmpty()) {
        object.put("warnings", warnings);
    }
}

ToolJson McpActionPreviewStep::toJson() const {
    // Eleven members are always written and four depend on their values, hence room for 15.
    TreeObject object(15);
    putMembers(object);
    return std::move(object).take();
}

JsonText McpActionPreviewStep::written() const {
    JsonObjectText object;
    putMembers(object);
    return std::move(object).finish();
}

// The operations come as an argument because the callers hold them differently: toJson() passes a
// list of trees, written() passes finished text.
template <typename Object, typename Operations>
void McpPolicyEvaluation::putMembers(Object &object, const Operations &writtenOperations) const {
    object.put("allowed", allowed);
    object.put("decision", decision);
    object.put("risk_level", riskLevel);
    object.put("enforcement_mode", enforcementMode);
    object.put("requires_confirmation", requiresConfirmation);
    object.put("required_flags", requiredFlags);
    object.put("matched_rules", recordList(matchedRules));
    object.put("warnings", warnings);
    object.put("operations", writtenOperations);
    object.put("reason", orNull(reason));
}

ToolJson McpPolicyEvaluation::toJson() const {
    TreeObject object(10);
    putMembers(object, recordList(operations));
    return std::move(object).take();
}

// The operations field is not read here, so the text passed in must be that of the same steps, or
// the two forms would differ.
JsonText McpPolicyEvaluation::written(const JsonText &writtenOperations) const {
    JsonObjectText object;
    putMembers(object, writtenOperations);
    return std::move(object).finish();
}

ToolJson McpWorkspaceDefinition::toJson() const {
    ToolJson json = ToolJson::object();
    json["id"] = text(id);
    json["display_name"] = text(displayName);
    json["roots"] = textList(roots);
    json["read_only"] = readOnly;
    json["source"] = text(source);
    return json;
}

} // namespace quillmarsh
