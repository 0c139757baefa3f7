/*
 * Tests how schedule settings are read and turned into run times, mostly through tables of input
 * and expected result. Cron text and JSON both end up as a ScheduleConfig, which is either an
 * interval in minutes or a calendar with a period and a time of day; parse() gives nothing for
 * settings that cannot be used. From a config, nextTriggerFrom() and nextTrigger() compute the
 * next run, and the last test decides by trigger mode whether a rule is watched or scheduled.
 */
#include "services/automation/schedule_config.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <optional>

namespace quillmarsh {
namespace {

// Fields not set here keep their defaults. The tables compare whole configs, so a parser that
// filled in an unrelated field would be noticed.
ScheduleConfig calendar(const QString &period, int64_t hour, int64_t minute) {
    ScheduleConfig config;
    config.type = ScheduleConfig::kCalendar;
    config.period = period;
    config.hour = hour;
    config.minute = minute;
    return config;
}

ScheduleConfig weekly(int64_t hour, int64_t minute, QList<int> days) {
    ScheduleConfig config = calendar("weekly", hour, minute);
    config.weekdays = std::move(days);
    return config;
}

ScheduleConfig monthly(int64_t hour, int64_t minute, int64_t day) {
    ScheduleConfig config = calendar("monthly", hour, minute);
    config.monthDay = day;
    return config;
}

// Builds the moment in local time. Inputs and expected results both go through here, so the tables
// do not name a time zone.
DateTime local(int y, int m, int d, int h, int min) {
    return DateTime::fromQDateTime(QDateTime(QDate(y, m, d), QTime(h, min)));
}

struct CronCase {
    const char *cron;
    ScheduleConfig expected;
};

TEST(ScheduleConfigTest, CronTextsMapOntoIntervalsAndCalendars) {
    const CronCase cases[] = {
        {"0 8 * * *", calendar("daily", 8, 0)},
        {"  0   8 * * *  ", calendar("daily", 8, 0)},
        {"*/15 * * * *", ScheduleConfig::interval(15)},
        {"*/x * * * *", ScheduleConfig::interval(60)},
        {"0 */2 * * *", ScheduleConfig::interval(120)},
        {"*/5 */2 * * *", ScheduleConfig::interval(120)},
        {"0 */x * * *", ScheduleConfig::interval(60)},
        {"30 9 * * 1-5", weekly(9, 30, {1, 2, 3, 4, 5})},
        {"0 7 15 * *", monthly(7, 0, 15)},
        {"0 7 L * 3", monthly(7, 0, 1)},
        {"0 8 * 6 *", ScheduleConfig::interval(60)},
        {"0 8 * *", ScheduleConfig::interval(60)},
        {"0 8 * * * *", ScheduleConfig::interval(60)},
        {"* * * * *", calendar("daily", 0, 0)},
        // A step of zero would be a run at the end of every run.
        {"*/0 * * * *", ScheduleConfig::interval(1)},
        {"0 */0 * * *", ScheduleConfig::interval(1)},
    };
    for (const CronCase &c : cases) {
        EXPECT_EQ(ScheduleConfig::fromCron(c.cron), c.expected) << c.cron;
    }
}

// Days run from 1 for Monday to 7 for Sunday, and cron's 0 becomes 7. Unreadable entries are
// dropped, so "1,x,2" gives 1 and 2; if none is left, as with "x,y", Monday to Friday is used. An
// open range starts at 1 or ends at 5: "-3" gives 1 to 3, "4-" gives 4 and 5.
TEST(ScheduleConfigTest, CronDayOfWeekLists) {
    const std::pair<const char *, QList<int>> cases[] = {
        {"1,3,5", {1, 3, 5}},    {"6-7", {6, 7}},          {"5-1", {1, 2, 3, 4, 5}},
        {"*", {1, 2, 3, 4, 5}},  {"x,y", {1, 2, 3, 4, 5}}, {"1,x,2", {1, 2}},
        {"-3", {1, 2, 3}},       {"4-", {4, 5}},           {"0", {7}},
        {"1-3,6", {1, 2, 3, 6}},
    };
    for (const auto &[field, days] : cases) {
        EXPECT_EQ(ScheduleConfig::cronWeekdays(field), days) << field;
    }
}

// The JSON type must be right, but an odd value of the right type is tolerated: "x:y" is a string
// and falls back to 10:00, while the number 800 makes the whole text unreadable. Intervals below 1
// are raised to 1. A cron entry overrides the other keys, and a null one counts as absent.
TEST(ScheduleConfigTest, JsonFormsWithDefaultsAndStrictTypes) {
    ScheduleConfig calendarDefaults = calendar("daily", 10, 0);
    ScheduleConfig weeklyAtEight = weekly(8, 5, {6, 7});
    ScheduleConfig monthlyTwenty = monthly(10, 0, 20);
    ScheduleConfig everyThree = calendar("daily", 10, 0);
    // Set by hand because calendar() leaves the step of days at its default; a stored step of 0
    // gives that same default.
    everyThree.every = 3;
    const std::pair<const char *, std::optional<ScheduleConfig>> cases[] = {
        {"{}", ScheduleConfig::interval(60)},
        {R"({"type":"interval","intervalMinutes":30})", ScheduleConfig::interval(30)},
        {R"({"intervalMinutes":0})", ScheduleConfig::interval(1)},
        {R"({"intervalMinutes":-5})", ScheduleConfig::interval(1)},
        {R"({"type":"calendar"})", calendarDefaults},
        {R"({"type":"calendar","time":"x:y"})", calendarDefaults},
        {R"({"type":"calendar","time":"08:05","period":"weekly","weekdays":[6,7]})", weeklyAtEight},
        {R"({"type":"calendar","period":"monthly","monthDay":20})", monthlyTwenty},
        {R"({"type":"calendar","every":3})", everyThree},
        {R"({"type":"calendar","every":0,"intervalMinutes":5})", calendarDefaults},
        {R"({"cron":"0 8 * * *","type":"interval","intervalMinutes":5})", calendar("daily", 8, 0)},
        {R"({"cron":null})", ScheduleConfig::interval(60)},
        // Unreadable: not JSON, not an object, or a key of the wrong JSON type.
        {"not json", std::nullopt},
        {"[1]", std::nullopt},
        {R"({"intervalMinutes":"30"})", std::nullopt},
        {R"({"intervalMinutes":30.5})", std::nullopt},
        {R"({"cron":5})", std::nullopt},
        {R"({"type":"calendar","weekdays":["1"]})", std::nullopt},
        {R"({"type":"calendar","time":800})", std::nullopt},
        {R"({"type":7})", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        EXPECT_EQ(ScheduleConfig::parse(text), expected) << text;
    }
}

// An interval, time of day or step of days beyond a year is no timetable: the rule is not
// scheduled, and no arithmetic on it overflows.
TEST(ScheduleConfigTest, NumbersBeyondAYearMakeTheScheduleInvalid) {
    const std::pair<const char *, bool> cases[] = {
        {R"({"intervalMinutes":527040})", true},
        {R"({"intervalMinutes":527041})", false},
        {R"({"intervalMinutes":9223372036854775807})", false},
        {R"({"intervalMinutes":1e400})", false},
        {R"({"cron":"*/9223372036854775807 * * * *"})", false},
        {R"({"cron":"0 */9223372036854775807 * * *"})", false},
        {R"({"cron":"0 */8784 * * *"})", true},
        {R"({"cron":"99999999999 9 * * *"})", false},
        {R"({"cron":"0 -99999999999 * * *"})", false},
        {R"({"type":"calendar","time":"25:90"})", true}, // carries over into the next day
        {R"({"type":"calendar","time":"9223372036854775807:00"})", false},
        {R"({"type":"calendar","every":366})", true},
        {R"({"type":"calendar","every":9223372036854775807})", false},
    };
    for (const auto &[text, valid] : cases) {
        EXPECT_EQ(ScheduleConfig::parse(text).has_value(), valid) << text;
    }
}

// An empty `expected` means that the schedule has no next run at all.
struct NextCase {
    const char *what;
    ScheduleConfig config;
    DateTime now;
    std::optional<DateTime> expected;
};

// The next run lies strictly after `now`: at exactly 10:00 a daily rule moves on to the next day.
// Times past midnight carry over, so hour 25 on 1 April is 01:00 on 2 April. A month without the
// wanted day is skipped: April has no 31st, so the run falls on 31 May.
TEST(ScheduleConfigTest, NextTriggerFromNow) {
    ScheduleConfig everyThree = calendar("daily", 10, 0);
    // At 10:30 today's 10:00 has passed, so the step counts from today: 1 April plus 3 days is 4
    // April.
    everyThree.every = 3;
    // A period other than daily, weekly and monthly gives no run instead of falling back to one of
    // them.
    ScheduleConfig unknown = calendar("yearly", 10, 0);
    // 2024-04-01 is a Monday.
    const NextCase cases[] = {
        {"daily before the time", calendar("daily", 10, 0), local(2024, 4, 1, 9, 59),
         local(2024, 4, 1, 10, 0)},
        {"daily at the time", calendar("daily", 10, 0), local(2024, 4, 1, 10, 0), local(2024, 4, 2, 10, 0)},
        {"daily every 3 days", everyThree, local(2024, 4, 1, 10, 30), local(2024, 4, 4, 10, 0)},
        {"hour past 23 carries over", calendar("daily", 25, 0), local(2024, 4, 1, 9, 0),
         local(2024, 4, 2, 1, 0)},
        {"weekly Monday after the time", weekly(10, 0, {1}), local(2024, 4, 1, 11, 0),
         local(2024, 4, 8, 10, 0)},
        {"weekly Monday before the time", weekly(10, 0, {1}), local(2024, 4, 1, 9, 0),
         local(2024, 4, 1, 10, 0)},
        {"weekly weekend", weekly(8, 0, {6, 7}), local(2024, 4, 1, 9, 0), local(2024, 4, 6, 8, 0)},
        {"weekly no day", weekly(10, 0, {}), local(2024, 4, 1, 9, 0), std::nullopt},
        {"weekly no valid day", weekly(10, 0, {0, 8}), local(2024, 4, 1, 9, 0), std::nullopt},
        {"monthly 31 from 1 April", monthly(10, 0, 31), local(2024, 4, 1, 9, 0), local(2024, 5, 31, 10, 0)},
        {"monthly today later", monthly(10, 0, 1), local(2024, 4, 1, 9, 0), local(2024, 4, 1, 10, 0)},
        {"monthly today passed", monthly(10, 0, 1), local(2024, 4, 1, 11, 0), local(2024, 5, 1, 10, 0)},
        {"monthly 0", monthly(10, 0, 0), local(2024, 4, 1, 9, 0), std::nullopt},
        {"monthly 32", monthly(10, 0, 32), local(2024, 4, 1, 9, 0), std::nullopt},
        {"unknown period", unknown, local(2024, 4, 1, 9, 0), std::nullopt},
        {"interval", ScheduleConfig::interval(45), local(2024, 4, 1, 9, 0), local(2024, 4, 1, 9, 45)},
    };
    for (const NextCase &c : cases) {
        EXPECT_EQ(c.config.nextTriggerFrom(c.now), c.expected) << c.what;
    }
}

// An interval that has never run is due immediately. With a last run at 09:00 and 60 minutes
// between runs, the result is 10:00 although it is already 12:00; a past time is returned as it
// is, not moved up to now.
TEST(ScheduleConfigTest, IntervalsCountFromTheLastRunAndCalendarsFromNow) {
    const DateTime now = local(2024, 4, 1, 12, 0);
    const ScheduleConfig hourly = ScheduleConfig::interval(60);
    EXPECT_EQ(hourly.nextTrigger(std::nullopt, now), now);
    // Three hours old: due in the past, so the rule runs at once.
    EXPECT_EQ(hourly.nextTrigger(now.addSecs(-3 * 3600), now), now.addSecs(-2 * 3600));
    // The last run at 09:00 plays no part here. At 12:00 today's 10:00 is over, so the run is
    // tomorrow, and a missed calendar time is not made up for.
    EXPECT_EQ(calendar("daily", 10, 0).nextTrigger(now.addSecs(-3 * 3600), now), local(2024, 4, 2, 10, 0));
}

// The mode is compared exactly, so "Event" is not a real-time mode. To be scheduled, a rule needs
// one of the three timed modes and also a config text that is neither absent nor empty; "{}" is
// enough, as every key has a default.
TEST(ScheduleConfigTest, WhichRulesAreWatchedAndWhichScheduled) {
    EXPECT_TRUE(isEventTriggerMode(""));
    EXPECT_TRUE(isEventTriggerMode("event"));
    EXPECT_FALSE(isEventTriggerMode("interval"));
    EXPECT_FALSE(isEventTriggerMode("Event"));

    const std::tuple<const char *, std::optional<QString>, bool> cases[] = {
        {"schedule", R"({"cron":"0 8 * * *"})", true},
        {"interval", "{}", true},
        {"calendar", "{}", true},
        {"calendar", "", false},
        {"calendar", std::nullopt, false},
        {"event", "{}", false},
        {"manual", "{}", false},
    };
    for (const auto &[mode, config, scheduled] : cases) {
        Rule rule;
        rule.triggerMode = mode;
        rule.scheduleConfig = config;
        EXPECT_EQ(isScheduledRule(rule), scheduled) << mode;
    }
}

} // namespace
} // namespace quillmarsh
