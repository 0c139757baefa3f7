/*
 * Pure helpers over rule lists: they work out a drag reorder, the text of a rule's card, the
 * source folders that a rule's own moves or copies could feed again, and a lookup by uuid. Nothing
 * here keeps state or changes its arguments; each function hands back new values, so a caller has
 * to store or send a result itself. Text comes from the AppLocalizations passed in, apart from the
 * condition heading and the joining words, which are fixed.
 */
#include "presentation/rule_engine/rule_list_arithmetic.h"

#include <algorithm>

namespace quillmarsh {

namespace {

constexpr int kSummaryConditions = 3;

// Without a label the type's enum name stands in; without a value the text ends after the operator
// and its space.
QString conditionText(const ConditionItem &condition) {
    const QString label = condition.label.value_or(enumName(condition.type));
    return label + u' ' + enumName(condition.operator_) + u' ' + condition.value.value_or(QString());
}

// The first move or copy whose destination text begins with the folder's text, ignoring case.
// Actions with no destination are passed over.
std::optional<QString> riskyDestination(const Rule &rule, const QString &folder) {
    for (const ActionItem &action : rule.actions) {
        if (action.type != ActionType::moveFile && action.type != ActionType::copyFile) {
            continue;
        }
        const QString destination = action.destination.value_or(QString());
        if (!destination.isEmpty() && destination.toLower().startsWith(folder.toLower())) {
            return destination;
        }
    }
    return std::nullopt;
}

} // namespace

// Both positions count within the enabled, non-system rules, not within the whole list. A gap lies
// between rows, so it runs from 0 to the size inclusive; out-of-range input gives the filtered
// list in its old order.
QList<Rule> reorderedEnabledRules(const QList<Rule> &listed, int oldPosition, int newGap) {
    QList<Rule> enabled;
    for (const Rule &rule : listed) {
        if (rule.isEnabled && !rule.isSystemRule) {
            enabled.append(rule);
        }
    }
    if (oldPosition < 0 || oldPosition >= enabled.size() || newGap < 0 || newGap > enabled.size()) {
        return enabled;
    }
    const Rule moved = enabled.takeAt(oldPosition);
    // Taking the rule out shifts later gaps down by one. In [A, B, C, D], position 0 to gap 3
    // inserts at 2 and gives [B, C, A, D]; position 3 to gap 1 needs no shift and gives [A, D, B,
    // C].
    enabled.insert(oldPosition < newGap ? newGap - 1 : newGap, moved);
    return enabled;
}

QString ruleSummaryText(const Rule &rule, const AppLocalizations &texts) {
    QString summary = texts.t("monitorLabel") + u' ' +
                      (rule.sourceDirs.isEmpty() ? texts.t("noDir") : rule.sourceDirs.first());
    // Only the first folder is named; with three folders the count passed is 2.
    if (rule.sourceDirs.size() >= 2) {
        summary += u' ' + texts.t("andOthers", {{"count", QString::number(rule.sourceDirs.size() - 1)}});
    }
    summary += QStringLiteral("\n条件: ");
    if (rule.conditions.isEmpty()) {
        summary += texts.t("noCondition");
    } else {
        QStringList shown;
        // mid copes with fewer than three conditions; the dots below appear from the fourth on.
        for (const ConditionItem &condition : rule.conditions.mid(0, kSummaryConditions)) {
            shown.append(conditionText(condition));
        }
        summary += shown.join(rule.matchMode == RuleMatchMode::all ? QStringLiteral(" 且 ") : QStringLiteral(" 或 "));
        if (rule.conditions.size() > kSummaryConditions) {
            summary += QStringLiteral(" ...");
        }
    }
    summary += u'\n' + texts.t("actionLabel") + u' ' + QString::number(rule.actions.size()) + texts.t("steps");
    return summary;
}

// A folder appears with the first matching destination only, even when several actions point
// there.
QList<QPair<QString, QString>> cyclicRiskFolders(const Rule &rule) {
    QList<QPair<QString, QString>> risky;
    for (const QString &folder : rule.sourceDirs) {
        if (const std::optional<QString> destination = riskyDestination(rule, folder)) {
            risky.append({folder, *destination});
        }
    }
    return risky;
}

// Returns a copy, so the result stays usable after the list is replaced.
std::optional<Rule> listedByUuid(const QList<Rule> &listed, const QString &uuid) {
    const auto found = std::find_if(listed.cbegin(), listed.cend(), [&](const Rule &rule) { return rule.uuid == uuid; });
    return found == listed.cend() ? std::nullopt : std::optional<Rule>(*found);
}

} // namespace quillmarsh
