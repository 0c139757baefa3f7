/*
 * Finds the first reason a rule can't work as entered and reports it with a text for display. The
 * completeness check goes through the whole rule and also names the step at fault, while the path
 * check looks only at folders on disk; both share firstMissingSourceFolder.
 */
#include "presentation/view_models/rule_completeness.h"

#include "platform/folder_exists.h"

namespace quillmarsh {

namespace {

const QString kMissingFolder = QStringLiteral("监控目录不存在：");

std::optional<QString> firstMissingSourceFolder(const Rule &rule) {
    for (const QString &folder : rule.sourceDirs) {
        if (!platform::folderExists(folder)) {
            return folder;
        }
    }
    return std::nullopt;
}

// Only absent or empty text is blank; a single space counts as text.
bool isBlank(const std::optional<QString> &text) {
    return !text || text->isEmpty();
}

} // namespace

std::optional<QString> missingActionPart(const ActionItem &action) {
    const bool transfers = action.type == ActionType::moveFile || action.type == ActionType::copyFile;
    if (transfers && isBlank(action.destination)) {
        return QStringLiteral("移动/复制动作缺少目标路径");
    }
    if (action.type == ActionType::renameFile && isBlank(action.renameTemplate)) {
        return QStringLiteral("重命名动作缺少命名模板");
    }
    return std::nullopt;
}

// Stops at the first problem, in the order scope, conditions, actions, settings, so a rule lacking
// both conditions and a name reports the conditions.
RuleCompleteness validateRuleCompleteness(const Rule &rule) {
    if (rule.sourceDirs.isEmpty()) {
        return {false, scopeStep, QStringLiteral("监控目录不能为空")};
    }
    if (const std::optional<QString> missing = firstMissingSourceFolder(rule)) {
        return {false, scopeStep, kMissingFolder + *missing};
    }
    if (rule.conditions.isEmpty()) {
        return {false, conditionsStep, QStringLiteral("触发条件不能为空")};
    }
    if (rule.actions.isEmpty()) {
        return {false, actionsStep, QStringLiteral("执行动作不能为空")};
    }
    for (const ActionItem &action : rule.actions) {
        if (const std::optional<QString> missing = missingActionPart(action)) {
            return {false, actionsStep, *missing};
        }
    }
    if (rule.name.isEmpty()) {
        return {false, settingsStep, QStringLiteral("规则名称不能为空")};
    }
    return {};
}

// A rule without source folders passes the first check here, since there is nothing to look up;
// validateRuleCompleteness reports that case.
RuleCheck validateRulePaths(const Rule &rule) {
    if (const std::optional<QString> missing = firstMissingSourceFolder(rule)) {
        return {false, kMissingFolder + *missing};
    }
    for (const ActionItem &action : rule.actions) {
        // A destination with an opening brace, such as sorted/{x}, isn't looked up on disk, and a
        // blank one has no folder to look up.
        if (isBlank(action.destination) || action.destination->contains(u'{')) {
            continue;
        }
        if (!platform::folderExists(*action.destination)) {
            return {false, QStringLiteral("目标路径不存在：") + *action.destination};
        }
    }
    return {};
}

} // namespace quillmarsh
