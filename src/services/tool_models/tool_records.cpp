#include "services/tool_models/tool_records.h"

#include <utility>

namespace quillmarsh {

ToolJson objectWithRoom(std::size_t keys) {
    ToolJson object = ToolJson::object();
    object.get_ref<ToolJson::object_t &>().reserve(keys);
    return object;
}

namespace {

std::string text(const QString &value) {
    return value.toStdString();
}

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

QString textOr(const nlohmann::json &map, const char *key, const char *fallback) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) {
        return QString::fromUtf8(fallback);
    }
    return QString::fromStdString(found->is_string() ? found->get<std::string>() : found->dump());
}

} // namespace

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
    const nlohmann::json object = map.is_object() ? map : nlohmann::json::object();
    reason.code = textOr(object, "code", "unknown");
    reason.level = textOr(object, "level", "medium");
    reason.summary = textOr(object, "summary", "");
    const auto flag = object.find("requires_explicit_confirm");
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

ToolJson McpBatchProgressItem::toJson() const & {
    return McpBatchProgressItem(*this).toJson();
}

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

ToolJson McpActionPreviewStep::toJson() const {
    ToolJson json = objectWithRoom(15);
    json["index"] = index;
    json["action_type"] = text(actionType);
    json["label"] = text(label);
    json["summary"] = text(summary);
    json["source_path"] = text(sourcePath);
    putIfSet(json, "target_path", targetPath);
    json["will_overwrite"] = willOverwrite;
    json["is_cross_volume"] = isCrossVolume;
    json["is_destructive"] = isDestructive;
    json["is_terminal"] = isTerminal;
    json["short_circuit_after"] = shortCircuitAfter;
    json["predicted_skip"] = predictedSkip;
    putIfSet(json, "delete_mode", deleteMode);
    if (!params.empty()) {
        json["params"] = params;
    }
    if (!warnings.isEmpty()) {
        json["warnings"] = textList(warnings);
    }
    return json;
}

ToolJson McpPolicyEvaluation::toJson() const {
    return toJson(recordList(operations));
}

ToolJson McpPolicyEvaluation::toJson(ToolJson writtenOperations) const {
    ToolJson json = objectWithRoom(10);
    json["allowed"] = allowed;
    json["decision"] = text(decision);
    json["risk_level"] = text(riskLevel);
    json["enforcement_mode"] = text(enforcementMode);
    json["requires_confirmation"] = requiresConfirmation;
    json["required_flags"] = textList(requiredFlags);
    json["matched_rules"] = recordList(matchedRules);
    json["warnings"] = textList(warnings);
    json["operations"] = std::move(writtenOperations);
    json["reason"] = orNull(reason);
    return json;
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
