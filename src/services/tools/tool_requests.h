#pragma once

#include "services/actions/mcp_execution_confirmations.h"
#include "services/tool_models/tool_records.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quillmarsh {

// What a request grants beyond its own keys: the "confirm" flag of deletes and rollbacks, and
// the confirmation flags its planned steps may need.
struct ToolGrants {
    bool confirm = false;
    McpExecutionConfirmations confirmations;

    // "confirm" counts only as the JSON boolean true; "confirmations" is read by
    // McpExecutionConfirmations::fromJson.
    static ToolGrants fromRequest(const nlohmann::json &request);
};

// "rules.create": conditions and actions are lists of the tool layer's input objects.
struct RuleCreateInput {
    QString name;
    QStringList sourceDirs;
    bool includeSubfolders = true;
    bool enabled = true;
    std::optional<QString> description;
    ToolJson conditions = ToolJson::array();
    ToolJson actions = ToolJson::array();
    std::optional<QString> triggerMode;
    std::optional<ToolJson> scheduleConfig;
};

// "rules.update": only the given fields change.
struct RuleUpdateInput {
    QString uuid;
    std::optional<QString> name;
    std::optional<QStringList> sourceDirs;
    std::optional<bool> includeSubfolders;
    std::optional<QString> description;
    std::optional<ToolJson> conditions;
    std::optional<ToolJson> actions;
    std::optional<QString> triggerMode;
    std::optional<ToolJson> scheduleConfig;
};

// "resources.condition_templates.update": only the given fields change.
struct ConditionTemplateUpdate {
    QString uuid;
    std::optional<QString> conditionsJson;
    std::optional<QString> description;
    std::optional<QString> logic;
    std::optional<QString> name;
};

// "watchdog.rules.create".
struct WatchdogRuleCreateInput {
    QString target;
    QString type;
    QString nature;
    std::optional<QString> description;
    bool enabled = true;
};

// "watchdog.rules.update": only the given fields change; the name stays.
struct WatchdogRuleUpdate {
    QString uuid;
    std::optional<QString> target;
    std::optional<QString> type;
    std::optional<QString> nature;
    std::optional<QString> description;
};

} // namespace quillmarsh
