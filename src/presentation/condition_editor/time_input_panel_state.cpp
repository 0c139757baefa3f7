/*
 * Holds the text and the mode of a time value box. A value from the owner enters through setValue,
 * is read only when value_ finds it different, and its form picks the mode. Typed text and mode
 * switches both end in editText, which keeps the text in value_ and then reports it.
 */
#include "presentation/condition_editor/time_input_panel_state.h"

#include <QHash>
#include <QVariantMap>

namespace quillmarsh {

TimeInputPanelState::TimeInputPanelState(QObject *parent) : QObject(parent) {}

void TimeInputPanelState::setValue(const QString &value) {
    if (value_.give(value)) {
        initValue();
    }
}

void TimeInputPanelState::initValue() {
    bool whole = false;
    // Only the success flag is used: "30" gives days mode, while "2024-05-01" and an empty text
    // give date mode.
    value_.text().toLongLong(&whole);
    isRelative_ = whole;
    text_ = value_.text();
    Q_EMIT displayChanged();
}

QVariantList TimeInputPanelState::quickPicks() {
    // Months and years are fixed day counts, not calendar steps.
    const QList<std::pair<const char *, int>> picks{{"timeYesterday", 1},
                                                    {"timeOneWeekAgo", 7},
                                                    {"timeOneMonthAgo", 30},
                                                    {"timeThreeMonthsAgo", 90},
                                                    {"timeOneYearAgo", 365}};
    QVariantList list;
    for (const auto &[key, days] : picks) {
        list.append(QVariantMap{{QStringLiteral("labelKey"), QString::fromLatin1(key)}, {QStringLiteral("days"), days}});
    }
    return list;
}

QString TimeInputPanelState::operatorLabel(const QString &op) {
    static const QHash<QString, QString> labels{
        {QStringLiteral("before"), QStringLiteral("opBefore")},       {QStringLiteral("早于"), QStringLiteral("opBefore")},
        {QStringLiteral("after"), QStringLiteral("opAfter")},         {QStringLiteral("晚于"), QStringLiteral("opAfter")},
        {QStringLiteral("equals"), QStringLiteral("opEquals")},       {QStringLiteral("等于"), QStringLiteral("opEquals")},
        {QStringLiteral("notEquals"), QStringLiteral("opNotEquals")}, {QStringLiteral("不等于"), QStringLiteral("opNotEquals")}};
    return labels.value(op, op);
}

// Typed text is the panel's own: handed back, it is not read again, so the mode stays.
void TimeInputPanelState::editText(const QString &text) {
    text_ = text;
    // Kept before valueReported, so a listener that sets the same text back at once finds it
    // unchanged and the mode is not worked out again.
    value_.keep(text);
    Q_EMIT displayChanged();
    Q_EMIT valueReported(text);
}

void TimeInputPanelState::pickRelative() {
    // Picking the mode already shown must not overwrite the typed days with 7.
    if (!isRelative_) {
        switchMode(true, QStringLiteral("7"));
    }
}

void TimeInputPanelState::pickSpecificDate() {
    pickSpecificDate(QDate::currentDate());
}

void TimeInputPanelState::pickSpecificDate(const QDate &today) {
    if (isRelative_) {
        switchMode(false, today.toString(QStringLiteral("yyyy-MM-dd")));
    }
}

void TimeInputPanelState::switchMode(bool relative, const QString &text) {
    // Set before editText, whose displayChanged then announces mode and text together.
    isRelative_ = relative;
    editText(text);
}

} // namespace quillmarsh
