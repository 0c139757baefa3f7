/*
 * Reads and edits the string-keyed schedule map, keeping no state of its own. The readers put a
 * fallback in place of a missing value, and the editing functions work on a copy prepared by
 * edited(), except where a weekday toggle is refused. completedMap writes the readers' fallbacks
 * out as real entries, so the stored map matches what the panel showed. nextTrigger passes that
 * completed map on to ScheduleConfig.
 */
#include "presentation/rule_wizard/schedule_editing.h"

#include "presentation/editor_parts/variant_json.h"
#include "services/automation/schedule_config.h"

#include <algorithm>

namespace quillmarsh::schedule_editing {

namespace {

const QString kType = QStringLiteral("type");
const QString kInterval = QStringLiteral("interval");
const QString kCalendar = QStringLiteral("calendar");

// A value that does not convert, such as the text "abc", counts as missing. The range is not
// checked, so 0 or a negative number comes back as it is.
int intOr(const QVariantMap &map, const QString &key, int fallback) {
    bool ok = false;
    const int value = map.value(key).toInt(&ok);
    return map.contains(key) && ok ? value : fallback;
}

// The part of "time" at index as a number; fallback when missing or not a number.
int timePart(const QVariantMap &map, int index, int fallback) {
    // The default "11:30" stands in only for an absent key. A part that is not there reads as
    // empty text and takes the fallback: "9" gives hour 9 and minute 0, "x:45" gives 10:45.
    const QStringList parts = map.value(QStringLiteral("time"), QStringLiteral("11:30")).toString().split(u':');
    bool ok = false;
    const int value = parts.value(index).toInt(&ok);
    return ok ? value : fallback;
}

QString twoDigits(int value) {
    return QString::number(value).rightJustified(2, u'0');
}

// Also sets the type, so using a control of one panel turns the map to that panel's mode.
QVariantMap edited(const QVariantMap &map, const QString &type) {
    QVariantMap copy = map;
    copy.remove(QStringLiteral("cron"));
    copy[kType] = type;
    return copy;
}

QVariantList variantList(const QList<int> &numbers) {
    QVariantList list;
    for (const int number : numbers) {
        list.append(number);
    }
    return list;
}

} // namespace

int intervalMinutes(const QVariantMap &map) {
    return intOr(map, QStringLiteral("intervalMinutes"), 60);
}

QString period(const QVariantMap &map) {
    return map.value(QStringLiteral("period"), QStringLiteral("daily")).toString();
}

int every(const QVariantMap &map) {
    return intOr(map, QStringLiteral("every"), 1);
}

// Only an absent key means the workdays; a stored empty list stays empty.
QList<int> weekdays(const QVariantMap &map) {
    if (!map.contains(QStringLiteral("weekdays"))) {
        return ScheduleConfig::workdays();
    }
    QList<int> days;
    for (const QVariant &day : map.value(QStringLiteral("weekdays")).toList()) {
        days.append(day.toInt());
    }
    return days;
}

int monthDay(const QVariantMap &map) {
    return intOr(map, QStringLiteral("monthDay"), 1);
}

int hour(const QVariantMap &map) {
    return timePart(map, 0, 10);
}

int minute(const QVariantMap &map) {
    return timePart(map, 1, 0);
}

// 120 shows as hours, 90 and 45 as minutes. The lower bound keeps 0 out, which the remainder test
// alone would let through.
bool intervalInHours(const QVariantMap &map) {
    const int minutes = intervalMinutes(map);
    return minutes >= 60 && minutes % 60 == 0;
}

QVariantMap withIntervalMinutes(const QVariantMap &map, int minutes) {
    QVariantMap copy = edited(map, kInterval);
    copy[QStringLiteral("intervalMinutes")] = minutes;
    return copy;
}

QVariantMap withIntervalUnit(const QVariantMap &map, bool hours) {
    const int minutes = intervalMinutes(map);
    // Rounds down to whole hours from 1 to 24, or limits to 15 to 45 minutes. Going to hours, 45
    // becomes 60 and 90 becomes 60; going to minutes, 120 becomes 45. The minute limit stays under
    // 60, so intervalInHours does not read the result as hours again.
    return withIntervalMinutes(map, hours ? std::clamp(minutes / 60, 1, 24) * 60 : std::clamp(minutes, 15, 45));
}

QVariantMap withEvery(const QVariantMap &map, int value) {
    QVariantMap copy = edited(map, kCalendar);
    copy[QStringLiteral("every")] = value;
    return copy;
}

QVariantMap withPeriod(const QVariantMap &map, const QString &value) {
    QVariantMap copy = edited(map, kCalendar);
    copy[QStringLiteral("period")] = value;
    // A count chosen for one period must not carry over to the next. The weekdays and the month
    // day stay, so they are still there on the way back.
    copy[QStringLiteral("every")] = 1;
    return copy;
}

QVariantMap withWeekdayToggled(const QVariantMap &map, int weekday) {
    QList<int> days = weekdays(map);
    if (!days.contains(weekday)) {
        days.append(weekday);
        std::sort(days.begin(), days.end());
    } else if (days.size() > 1) {
        days.removeAll(weekday);
    } else {
        // The only day left cannot be switched off: the map goes back untouched, with its type and
        // "cron" as they were.
        return map;
    }
    QVariantMap copy = edited(map, kCalendar);
    copy[QStringLiteral("weekdays")] = variantList(days);
    return copy;
}

QVariantMap withMonthDay(const QVariantMap &map, int day) {
    QVariantMap copy = edited(map, kCalendar);
    copy[QStringLiteral("monthDay")] = day;
    return copy;
}

QVariantMap withTime(const QVariantMap &map, int hourValue, int minuteValue) {
    QVariantMap copy = edited(map, kCalendar);
    copy[QStringLiteral("time")] = twoDigits(hourValue) + u':' + twoDigits(minuteValue);
    return copy;
}

QVariantMap completedMap(const QString &mode, const QVariantMap &map) {
    QVariantMap copy = map;
    if (mode == QStringLiteral("event")) {
        return copy;
    }
    // Any mode other than event and interval is completed as a calendar. "cron" is not dropped
    // here, only by an edit.
    if (mode == kInterval) {
        copy[kType] = kInterval;
        copy[QStringLiteral("intervalMinutes")] = intervalMinutes(map);
        return copy;
    }
    const QString shownPeriod = period(map);
    copy[kType] = kCalendar;
    copy[QStringLiteral("period")] = shownPeriod;
    copy[QStringLiteral("time")] = twoDigits(hour(map)) + u':' + twoDigits(minute(map));
    // Only the chosen period's own key is filled in, and an unknown period is treated like daily.
    // An empty map becomes daily, "11:30", every 1.
    if (shownPeriod == QStringLiteral("weekly")) {
        copy[QStringLiteral("weekdays")] = variantList(weekdays(map));
    } else if (shownPeriod == QStringLiteral("monthly")) {
        copy[QStringLiteral("monthDay")] = monthDay(map);
    } else {
        copy[QStringLiteral("every")] = every(map);
    }
    return copy;
}

std::optional<DateTime> nextTrigger(const QString &mode, const QVariantMap &map, const DateTime &now) {
    if (mode == QStringLiteral("event")) {
        return std::nullopt;
    }
    const std::optional<ScheduleConfig> config = ScheduleConfig::parse(compactJson(completedMap(mode, map)));
    if (!config) {
        return std::nullopt;
    }
    return config->nextTriggerFrom(now);
}

} // namespace quillmarsh::schedule_editing
