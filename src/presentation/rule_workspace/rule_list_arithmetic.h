#pragma once

#include "data/models/rule.h"
#include "l10n/app_localizations.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace quillmarsh {

// The enabled, not system rules of the listed ones in their new order after a drop: the rule at
// oldPosition moves to the gap newGap (both counted in the enabled section from 0, the gap
// counted before the rule is taken out). Positions outside the section change nothing.
QList<Rule> reorderedEnabledRules(const QList<Rule> &listed, int oldPosition, int newGap);

// The fixed words of the rule summaries of one language, looked up once for a whole list.
struct RuleSummaryTexts {
    explicit RuleSummaryTexts(const AppLocalizations &texts);

    AppLocalizations texts;
    QString monitorLabel;
    QString noDir;
    QString noCondition;
    QString actionLabel;
    QString steps;

    // "andOthers" for this count: looked up once per count, since most rules of a list watch as
    // many folders as the others.
    const QString &andOthers(qsizetype count) const;

private:
    mutable QHash<qsizetype, QString> andOthersByCount_;
};

// The tooltip of a rule's name: its first folder, its first three conditions joined by the
// match mode's word, and its number of steps, in three lines.
QString ruleSummaryText(const Rule &rule, const RuleSummaryTexts &texts);
QString ruleSummaryText(const Rule &rule, const AppLocalizations &texts);

// The first source folder that a move or copy of the rule writes into (by plain lower-case
// text prefix), with that destination; one pair per risky source folder, in folder order.
QList<QPair<QString, QString>> cyclicRiskFolders(const Rule &rule);

// The listed rule or library item of that uuid; none when it is not listed.
std::optional<Rule> listedByUuid(const QList<Rule> &listed, const QString &uuid);

} // namespace quillmarsh
