#pragma once

#include "data/models/rule.h"
#include "platform/date_time.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace quillmarsh {

// A rule's timetable as read from its scheduleConfig: a fixed interval, or a time of day on a
// daily, weekly or monthly calendar. Cron texts are mapped onto these two forms.
struct ScheduleConfig {
    static inline const QString kInterval = QStringLiteral("interval");
    static inline const QString kCalendar = QStringLiteral("calendar");

    QString type = kInterval;
    // Never below 1: an interval of zero would make every run due again at its own end.
    int64_t intervalMinutes = 60;
    QString period = QStringLiteral("daily");
    int64_t every = 1;
    int64_t hour = 10;
    int64_t minute = 0;
    // 1 = Monday to 7 = Sunday.
    QList<int> weekdays = workdays();
    int64_t monthDay = 1;

    static ScheduleConfig interval(int64_t minutes);
    // Monday to Friday.
    static QList<int> workdays();
    bool isInterval() const { return type == kInterval; }

    // Reads the JSON text; none (and a debug line) when it is not JSON, not an object or a key has
    // the wrong JSON type; none (and a warning) when an interval, a time of day or a step of days
    // lies beyond a year.
    static std::optional<ScheduleConfig> parse(const QString &text);
    // Five fields (minute, hour, day of month, month, day of week); never fails.
    static ScheduleConfig fromCron(const QString &cron);
    // The day-of-week field of a cron text; "*" or nothing usable means Monday to Friday.
    static QList<int> cronWeekdays(const QString &field);

    // The first run time after now: now plus the interval, or the next calendar time strictly
    // later than now; none when the calendar never fires (no weekday, a month day outside 1 to 31,
    // an unknown period).
    std::optional<DateTime> nextTriggerFrom(const DateTime &now) const;
    // For a rule that last ran at lastRun: an interval counts from the last run (now when it never
    // ran), a calendar from now.
    std::optional<DateTime> nextTrigger(const std::optional<DateTime> &lastRun, const DateTime &now) const;

    friend bool operator==(const ScheduleConfig &, const ScheduleConfig &) = default;
};

// "event" or the empty text: the folder monitor watches the rule's folders.
bool isEventTriggerMode(const QString &triggerMode);
// "schedule", "interval" or "calendar" with a scheduleConfig that is present and not empty.
bool isScheduledRule(const Rule &rule);

} // namespace quillmarsh
