#pragma once

#include "platform/date_time.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quillmarsh {

// The schedule map of the wizard's trigger panels: how the panels read it, how each control
// changes it, and the map a save stores. Every change answers a new map; a change also drops
// "cron", which would otherwise win over every edit.
namespace schedule_editing {

int intervalMinutes(const QVariantMap &map);
QString period(const QVariantMap &map);
int every(const QVariantMap &map);
QList<int> weekdays(const QVariantMap &map);
int monthDay(const QVariantMap &map);
// "time" read as hour and minute; 11:30 when absent, 10 and 0 for unreadable parts.
int hour(const QVariantMap &map);
int minute(const QVariantMap &map);
// The interval panel shows hours for a whole number of hours, minutes otherwise.
bool intervalInHours(const QVariantMap &map);

QVariantMap withIntervalMinutes(const QVariantMap &map, int minutes);
QVariantMap withIntervalUnit(const QVariantMap &map, bool hours);
QVariantMap withEvery(const QVariantMap &map, int every);
QVariantMap withPeriod(const QVariantMap &map, const QString &period);
QVariantMap withWeekdayToggled(const QVariantMap &map, int weekday);
QVariantMap withMonthDay(const QVariantMap &map, int day);
QVariantMap withTime(const QVariantMap &map, int hour, int minute);

// The map a save stores for a schedule mode: "type" = the mode and every key the mode's panel
// shows, at the value it shows; other keys stay. Other modes get the map unchanged.
QVariantMap completedMap(const QString &mode, const QVariantMap &map);
// When the scheduler would next run the completed map, read as the scheduler reads it; none in
// the event mode or when it never runs.
std::optional<DateTime> nextTrigger(const QString &mode, const QVariantMap &map, const DateTime &now);

} // namespace schedule_editing

} // namespace quillmarsh
