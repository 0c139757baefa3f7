/*
 * Reads a rule's timetable text into a ScheduleConfig and works out run times from it. parse() is
 * the guarded way in: the JSON helpers raise on a wrong type, parse() catches that, and it then
 * refuses numbers too large for the date arithmetic. Configurations built directly with interval()
 * or fromCron() do not pass that range test. Numbers written inside texts, such as a time or a
 * cron field, fall back to defaults instead of failing. Calendar times are worked out in local
 * time, intervals by adding minutes.
 */
#include "services/automation/schedule_config.h"

#include "core/app_logger.h"
#include "core/bounded_json.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace quillmarsh {

namespace {

using nlohmann::json;

// A lone weekday whose time has passed today comes round on day 7, well inside this span.
constexpr int kWeeklySearchDays = 14;
// The longest wait is for the 31st: after March 31 the next one is May 31, 61 days on.
constexpr int kMonthlySearchDays = 62;
// The longest interval, and the farthest a time of day or a step of days may carry over: one
// year. Anything beyond is no timetable a user set, and would overflow the time arithmetic.
constexpr int64_t kMaxScheduleMinutes = 366 * 24 * 60;
constexpr int64_t kMaxEveryDays = 366;

// The value under key when it is present and not null, checked against the wanted JSON type.
const json *member(const json &object, const char *key, bool (json::*isType)() const, const char *typeName) {
    // A missing key and a null both give nullptr, so the callers use their default. Another type
    // raises instead, which makes parse() refuse the whole text rather than run a rule on a
    // timetable nobody wrote.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    if (!((*found).*isType)()) {
        throw std::runtime_error(std::string("'") + key + "' must be " + typeName);
    }
    return &*found;
}

// The check is on the JSON type, so 5 is taken while 5.0 and "5" raise.
int64_t integerOr(const json &object, const char *key, int64_t fallback) {
    const json *value = member(object, key, &json::is_number_integer, "an integer");
    return value ? value->get<int64_t>() : fallback;
}

QString textOr(const json &object, const char *key, const QString &fallback) {
    const json *value = member(object, key, &json::is_string, "a string");
    return value ? QString::fromStdString(value->get<std::string>()) : fallback;
}

// The whole text has to be a number that fits: 08 gives 8, while 8h, an empty text or an
// overflowing number gives the fallback.
int64_t numberOr(const QString &text, int64_t fallback) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? value : fallback;
}

// Both ends are compared because an absolute value would overflow for the smallest int64_t.
bool within(int64_t value, int64_t bound) {
    return -bound <= value && value <= bound;
}

// Whether every number of the configuration keeps the next time within reach.
bool isWithinRange(const ScheduleConfig &config) {
    if (config.isInterval()) {
        return config.intervalMinutes <= kMaxScheduleMinutes;
    }
    // Hours may reach 8784 either way and minutes 527040. The weekdays and the month day need no
    // bound here: they are only compared with real dates, so an impossible one matches no day.
    return within(config.hour, kMaxScheduleMinutes / 60) && within(config.minute, kMaxScheduleMinutes) &&
           config.every <= kMaxEveryDays;
}

// Hours as minutes, saturating instead of overflowing.
int64_t hoursAsMinutes(int64_t hours) {
    // A product that wrapped round could look like a small, valid interval. The clamped one stays
    // far above kMaxScheduleMinutes, so parse() still refuses it.
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 60;
    return std::clamp(hours, -kLimit, kLimit) * 60;
}

ScheduleConfig calendarFrom(const json &object) {
    ScheduleConfig config;
    config.type = ScheduleConfig::kCalendar;
    config.intervalMinutes = 60;
    // 9:05 gives 9 and 5, a bare 9 gives 9:00, and :30 gives 10:30 because the empty hour falls
    // back to 10.
    const QStringList time = textOr(object, "time", QStringLiteral("10:00")).split(QLatin1Char(':'));
    config.hour = numberOr(time.value(0), 10);
    config.minute = time.size() > 1 ? numberOr(time.value(1), 0) : 0;
    config.period = textOr(object, "period", QStringLiteral("daily"));
    // Like a zero interval, a step of zero days would fire again at once, forever.
    config.every = std::max<int64_t>(integerOr(object, "every", 1), 1);
    config.monthDay = integerOr(object, "monthDay", 1);
    if (const json *days = member(object, "weekdays", &json::is_array, "an array")) {
        // A given list replaces the Monday to Friday default entirely; an empty one leaves a
        // weekly rule without a day to fire on.
        config.weekdays.clear();
        for (const json &day : *days) {
            if (!day.is_number_integer()) {
                throw std::runtime_error("'weekdays' must hold integers");
            }
            config.weekdays.append(static_cast<int>(day.get<int64_t>()));
        }
    }
    return config;
}

ScheduleConfig cronCalendar(const QStringList &fields) {
    ScheduleConfig config;
    config.type = ScheduleConfig::kCalendar;
    config.minute = numberOr(fields[0], 0);
    config.hour = numberOr(fields[1], 0);
    return config;
}

// The day at hour:minute; hours and minutes beyond their range carry over.
QDateTime atTime(const QDate &day, int64_t hour, int64_t minute) {
    // Hour 25 gives 01:00 on the following day, and hour -1 gives 23:00 on the day before.
    return QDateTime(day, QTime(0, 0)).addSecs(hour * 3600 + minute * 60);
}

// Strictly later: a candidate equal to now is passed over, so a rule asked about at its own due
// time gets the next one.
std::optional<DateTime> firstLater(const QDateTime &candidate, const QDateTime &now) {
    if (candidate > now) {
        return DateTime::fromQDateTime(candidate);
    }
    return std::nullopt;
}

} // namespace

ScheduleConfig ScheduleConfig::interval(int64_t minutes) {
    ScheduleConfig config;
    config.intervalMinutes = std::max<int64_t>(minutes, 1);
    return config;
}

QList<int> ScheduleConfig::workdays() {
    static const QList<int> days{1, 2, 3, 4, 5};
    return days;
}

namespace {

// A cron text wins over the other keys, which are then not read. Without a type the rule is an
// interval, and a type other than interval is read as a calendar.
ScheduleConfig configFrom(const json &object) {
    if (const json *cron = member(object, "cron", &json::is_string, "a string")) {
        return ScheduleConfig::fromCron(QString::fromStdString(cron->get<std::string>()));
    }
    if (textOr(object, "type", ScheduleConfig::kInterval) == ScheduleConfig::kInterval) {
        return ScheduleConfig::interval(integerOr(object, "intervalMinutes", 60));
    }
    return calendarFrom(object);
}

// Only the first 200 characters are logged, so that a huge stored text cannot flood the log.
void warnOutOfRange(const QString &text) {
    const QString line = QStringLiteral("定时配置超出范围，规则不予调度: ") + text.left(200);
    if (AppLogger *logger = AppLogger::instance()) {
        logger->warn(QStringLiteral("SchedulerService"), line);
    } else {
        AppLogger::debug(QStringLiteral("SchedulerService"), line);
    }
}

} // namespace

std::optional<ScheduleConfig> ScheduleConfig::parse(const QString &text) {
    try {
        std::string why = "not a JSON object";
        const json object = parseStoredJson(text.toStdString(), &why);
        if (!object.is_object()) {
            throw std::runtime_error(why);
        }
        const ScheduleConfig config = configFrom(object);
        // Tested after both forms are read, because fromCron() sets no upper bound of its own.
        if (!isWithinRange(config)) {
            warnOutOfRange(text);
            return std::nullopt;
        }
        return config;
    } catch (const std::exception &error) {
        AppLogger::debug(QStringLiteral("SchedulerService"),
                         QStringLiteral("解析 scheduleConfig 失败: ") + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

ScheduleConfig ScheduleConfig::fromCron(const QString &cron) {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    const QStringList fields = cron.trimmed().split(whiteSpace, Qt::SkipEmptyParts);
    if (fields.size() != 5) {
        return interval(60);
    }
    const QString step = QStringLiteral("*/");
    if (fields[1].startsWith(step)) {
        return interval(hoursAsMinutes(numberOr(fields[1].mid(2), 1)));
    }
    if (fields[0].startsWith(step)) {
        return interval(numberOr(fields[0].mid(2), 60));
    }
    const bool anyDay = fields[2] == QLatin1String("*");
    const bool anyMonth = fields[3] == QLatin1String("*");
    const bool anyWeekday = fields[4] == QLatin1String("*");
    if (!anyMonth) {
        return interval(60);
    }
    ScheduleConfig config = cronCalendar(fields);
    // The day of month goes before the weekday: 0 9 15 * 1 runs at 09:00 on the 15th of each
    // month, whatever weekday that is.
    if (!anyDay) {
        config.period = QStringLiteral("monthly");
        config.monthDay = numberOr(fields[2], 1);
    } else if (!anyWeekday) {
        config.period = QStringLiteral("weekly");
        config.weekdays = cronWeekdays(fields[4]);
    }
    return config;
}

// 1-3,5 gives 1, 2, 3 and 5, and 0 gives 7. A backward range such as 5-1 adds nothing, and when no
// item adds a day the workdays are used.
QList<int> ScheduleConfig::cronWeekdays(const QString &field) {
    QList<int> days;
    const auto add = [&days](int64_t day) {
        // Cron also writes Sunday as 0.
        days.append(day == 0 ? 7 : static_cast<int>(day));
    };
    if (field != QLatin1String("*")) {
        for (const QString &item : field.split(QLatin1Char(','))) {
            if (item.contains(QLatin1Char('-'))) {
                const QStringList ends = item.split(QLatin1Char('-'));
                const int64_t last = numberOr(ends.value(1), 5);
                // The limit of 7 ends the loop however large the written end is.
                for (int64_t day = numberOr(ends.value(0), 1); day <= last && day <= 7; ++day) {
                    add(day);
                }
            } else {
                bool ok = false;
                const int64_t day = item.toLongLong(&ok);
                if (ok) {
                    add(day);
                }
            }
        }
    }
    return days.isEmpty() ? workdays() : days;
}

std::optional<DateTime> ScheduleConfig::nextTriggerFrom(const DateTime &now) const {
    if (isInterval()) {
        return now.addSecs(intervalMinutes * 60);
    }
    const QDateTime local = now.toLocal().toQDateTime();
    const QDate today = local.date();
    // With every at 3 and a time of 10:00, a call at 09:00 gives today and one at 11:00 gives the
    // day three days on. The weekly and monthly branches do not use every.
    if (period == QLatin1String("daily")) {
        const QDateTime candidate = atTime(today, hour, minute);
        // Whole calendar days, so that a change of daylight saving time keeps the time of day.
        return candidate > local ? DateTime::fromQDateTime(candidate)
                                 : DateTime::fromQDateTime(atTime(today.addDays(every), hour, minute));
    }
    if (period == QLatin1String("weekly")) {
        // Day 0 is today, which counts while its time is still ahead. For Mondays at 10:00, a call
        // on Monday at 11:00 passes over day 0 and finds day 7.
        for (int i = 0; i <= kWeeklySearchDays; ++i) {
            const QDate day = today.addDays(i);
            if (weekdays.contains(day.dayOfWeek())) {
                if (auto found = firstLater(atTime(day, hour, minute), local)) {
                    return found;
                }
            }
        }
        return std::nullopt;
    }
    if (period == QLatin1String("monthly")) {
        // A month without the day is skipped: for the 31st, a call on April 1 gives May 31.
        for (int i = 0; i <= kMonthlySearchDays; ++i) {
            const QDate day = today.addDays(i);
            if (day.day() == monthDay) {
                if (auto found = firstLater(atTime(day, hour, minute), local)) {
                    return found;
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<DateTime> ScheduleConfig::nextTrigger(const std::optional<DateTime> &lastRun,
                                                    const DateTime &now) const {
    if (!isInterval()) {
        return nextTriggerFrom(now);
    }
    // The result may lie in the past, which is how the scheduler sees an overdue rule: 60 minutes
    // after a last run at 08:00 is 09:00, even when now is 10:30.
    return lastRun ? lastRun->addSecs(intervalMinutes * 60) : now;
}

bool isEventTriggerMode(const QString &triggerMode) {
    return triggerMode.isEmpty() || triggerMode == QLatin1String("event");
}

bool isScheduledRule(const Rule &rule) {
    static const QStringList kScheduledModes = {QStringLiteral("schedule"), ScheduleConfig::kInterval,
                                                ScheduleConfig::kCalendar};
    // Callers dereference scheduleConfig on the strength of this test, so it has to keep checking
    // that a value is present.
    return kScheduledModes.contains(rule.triggerMode) && rule.scheduleConfig &&
           !rule.scheduleConfig->isEmpty();
}

} // namespace quillmarsh
