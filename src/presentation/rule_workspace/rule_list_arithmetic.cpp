/*
 * Computes what a rule list shows and does with its rules, without changing the rules handed in:
 * the order after a drag, the summary text of a rule, the source folders that a rule's own moves
 * or copies may feed again, and the lookup by uuid. The summary is built from texts translated
 * beforehand in a RuleSummaryTexts, which callers should share across a list. Each function works
 * on its arguments alone and returns new values.
 */
#include "presentation/rule_workspace/rule_list_arithmetic.h"

#include <algorithm>

namespace quillmarsh {

namespace {

// Conditions written out in a summary; further ones are replaced by " ...".
constexpr int kSummaryConditions = 3;

template <typename E> void appendEnumName(QString &text, E value) {
    const std::string_view name = EnumInfo<E>::names[ordinalOf(value)];
    // The view carries its length, since a string_view need not end in a null character.
    text += QLatin1StringView(name.data(), static_cast<qsizetype>(name.size()));
}

void appendConditionText(QString &summary, const ConditionItem &condition) {
    if (condition.label) {
        summary += *condition.label;
    } else {
        appendEnumName(summary, condition.type);
    }
    summary += u' ';
    appendEnumName(summary, condition.operator_);
    summary += u' ';
    if (condition.value) {
        summary += *condition.value;
    }
}

std::optional<QString> riskyDestination(const Rule &rule, const QString &folder) {
    for (const ActionItem &action : rule.actions) {
        if (action.type != ActionType::moveFile && action.type != ActionType::copyFile) {
            continue;
        }
        // An absent destination is treated like an empty one and skipped; the comparison below
        // ignores case.
        const QString destination = action.destination.value_or(QString());
        if (!destination.isEmpty() && destination.toLower().startsWith(folder.toLower())) {
            return destination;
        }
    }
    return std::nullopt;
}

} // namespace

// Positions count within the enabled, non-system rules, not within listed. A gap lies before the
// rule of its number, so the list size is a valid gap, the end. Positions out of range return the
// filtered list in its present order.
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
    // Taking the rule out shifts the later gaps down by one. In A B C D, moving 0 to gap 3 inserts
    // at 2 and gives B C A D; moving 3 to gap 1 inserts at 1 and gives A D B C.
    enabled.insert(oldPosition < newGap ? newGap - 1 : newGap, moved);
    return enabled;
}

RuleSummaryTexts::RuleSummaryTexts(const AppLocalizations &texts)
    : texts(texts), monitorLabel(texts.t("monitorLabel")), noDir(texts.t("noDir")),
      noCondition(texts.t("noCondition")), actionLabel(texts.t("actionLabel")), steps(texts.t("steps")) {}

// Translates each count once and keeps the text. The result refers into that store, so use it
// before the next call, which may insert. Being const does not make it fit for sharing between
// threads, as it writes the store.
const QString &RuleSummaryTexts::andOthers(qsizetype count) const {
    auto found = andOthersByCount_.find(count);
    if (found == andOthersByCount_.end()) {
        found = andOthersByCount_.insert(count, texts.t("andOthers", {{"count", QString::number(count)}}));
    }
    return *found;
}

// For a single rule; in a loop this would translate the labels again for each rule.
QString ruleSummaryText(const Rule &rule, const AppLocalizations &texts) {
    return ruleSummaryText(rule, RuleSummaryTexts(texts));
}

// Written piece by piece into one text: a list reads a thousand of these at a time.
QString ruleSummaryText(const Rule &rule, const RuleSummaryTexts &texts) {
    QString summary;
    summary.reserve(256);
    summary += texts.monitorLabel;
    summary += u' ';
    summary += rule.sourceDirs.isEmpty() ? texts.noDir : rule.sourceDirs.first();
    if (rule.sourceDirs.size() >= 2) {
        // The first folder is already named, so three folders are shown as the first and a count
        // of 2.
        summary += u' ';
        summary += texts.andOthers(rule.sourceDirs.size() - 1);
    }
    summary += QStringLiteral("\n条件: ");
    if (rule.conditions.isEmpty()) {
        summary += texts.noCondition;
    } else {
        const QString joint = rule.matchMode == RuleMatchMode::all ? QStringLiteral(" 且 ") : QStringLiteral(" 或 ");
        // With five conditions three are written, followed by " ..."; with exactly three there is
        // no such ending.
        const qsizetype shown = std::min<qsizetype>(rule.conditions.size(), kSummaryConditions);
        for (qsizetype i = 0; i < shown; ++i) {
            if (i > 0) {
                summary += joint;
            }
            appendConditionText(summary, rule.conditions.at(i));
        }
        if (rule.conditions.size() > kSummaryConditions) {
            summary += QStringLiteral(" ...");
        }
    }
    summary += u'\n';
    summary += texts.actionLabel;
    summary += u' ';
    summary += QString::number(rule.actions.size());
    summary += texts.steps;
    return summary;
}

// Holds at most one pair per source folder, in folder order, with the first matching destination.
// An empty result means no match.
QList<QPair<QString, QString>> cyclicRiskFolders(const Rule &rule) {
    QList<QPair<QString, QString>> risky;
    for (const QString &folder : rule.sourceDirs) {
        if (const std::optional<QString> destination = riskyDestination(rule, folder)) {
            risky.append({folder, *destination});
        }
    }
    return risky;
}

// Returns a copy, which stays valid when the list changes. Of several rules with the same uuid the
// first is taken.
std::optional<Rule> listedByUuid(const QList<Rule> &listed, const QString &uuid) {
    const auto found = std::find_if(listed.cbegin(), listed.cend(), [&](const Rule &rule) { return rule.uuid == uuid; });
    return found == listed.cend() ? std::nullopt : std::optional<Rule>(*found);
}

} // namespace quillmarsh
