/*
 * Decides whether a rule that would start by itself may keep the steps it carries. Each action
 * becomes a preview step judged from its settings alone, the safety policy weighs the steps
 * against the request's confirmations, and a refusal is raised as a 403 that lists the missing
 * flags. The check only throws and undoes nothing, so it has to run before the rule is saved.
 */
#include "services/automation/schedule_config.h"
#include "services/tool_models/mcp_tool_exception.h"
#include "services/tools/safety_policy_engine.h"
#include "services/tools/tool_json_text.h"
#include "services/tools/tool_service.h"

#include <vector>

namespace quillmarsh {

namespace {

using tool_text::paramIs;

bool runsUnattended(const Rule &rule) {
    // A disabled rule passes whatever its trigger, so the question arises again when it is
    // switched on.
    return rule.isEnabled && (isEventTriggerMode(rule.triggerMode) || isScheduledRule(rule));
}

// What an action would do to any file, judged without one: no target, so neither a
// cross-volume move nor a reverse relocation can be told here.
McpActionPreviewStep stepWithoutFile(int64_t index, const ActionItem &action) {
    McpActionPreviewStep step = ToolService::_describeStep(index, action);
    // Set first, because the destructive verdict on the next line takes it as input.
    step.willOverwrite = action.conflictStrategy == ConflictResolution::overwrite;
    step.isDestructive = ToolService::_isDestructiveAction(action.type, step.params, step.willOverwrite);
    return step;
}

} // namespace

bool ToolService::_isDestructiveAction(ActionType type, const ToolJson &params, bool willOverwrite) {
    // Overwriting outweighs the type: even a type that falls to the default below is destructive
    // once it overwrites.
    if (willOverwrite) {
        return true;
    }
    switch (type) {
    case ActionType::deleteFile:
    case ActionType::vacuumDir:
    case ActionType::forceRemoveReadOnly:
    case ActionType::modifyFileAttributes:
        return true;
    case ActionType::compress: {
        // Only a boolean true counts: a missing cleanup or the text "true" gives false, and the
        // type check keeps get from throwing.
        const auto cleanup = params.find("cleanup");
        return cleanup != params.end() && cleanup->is_boolean() && cleanup->get<bool>();
    }
    case ActionType::unzip:
        return paramIs(params, "postAction", "delete");
    default:
        return false;
    }
}

void ToolService::_assertUnattendedRuleAllowed(const Rule &rule, const ToolGrants &grants) {
    if (!runsUnattended(rule)) {
        return;
    }
    std::vector<McpActionPreviewStep> steps;
    for (qsizetype i = 0; i < rule.actions.size(); ++i) {
        steps.push_back(stepWithoutFile(i, rule.actions[i]));
    }
    const McpPolicyEvaluation evaluation = parts_.policy.evaluate(grants.confirmations, steps, QString());
    if (evaluation.allowed) {
        return;
    }
    ToolJson details = ToolJson::object();
    details["missing_flags"] = tool_text::textList(evaluation.requiredFlags);
    details["rule_set_version"] = SafetyPolicyEngine::kRuleSetVersion.toStdString();
    throw McpToolException(
        403, QStringLiteral("Err_PolicyDenied"),
        QStringLiteral(
            "Rules that run unattended with high-risk actions need explicit confirmation (--confirm)."),
        details);
}

} // namespace quillmarsh
