/*
 * Pins down which stored rules are run at start, when each rule's next timer is due, and what
 * happens to a timer whose rule changes meanwhile. A test saves rules, builds the service around a
 * scan callback and a clock held by the fixture, and calls init or refresh; the callback notes
 * each rule it is given. Moving the clock stands in for waiting, and a small step limit makes the
 * timers look at it often enough to notice. One test drives the deadline timer alone, without a
 * service or a store.
 */
#include "core/deadline_timer.h"
#include "core/user_context.h"
#include "data/repositories/rule_repository.h"
#include "data/store_fixture.h"
#include "services/automation/scheduler_service.h"
#include "support/await_task.h"
#include "support/signed_in_user.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace quillmarsh {
namespace {

using namespace std::chrono_literals;

constexpr int kWaitMs = 10000;
const QString kUser = QStringLiteral("u1");

// Local time on the current day, moved by whole days: todayAt(10, 5, -1) is yesterday at 10:05.
DateTime todayAt(int hour, int minute, int dayOffset = 0) {
    return DateTime::fromQDateTime(QDateTime(QDate::currentDate().addDays(dayOffset), QTime(hour, minute)));
}

// Within a second: the test clock runs on from where it was put.
void expectNear(const std::optional<DateTime> &actual, const DateTime &expected, const char *what) {
    // The assertion guards the dereference below. It leaves only this helper, so the calling test
    // goes on after a failure here.
    ASSERT_TRUE(actual.has_value()) << what;
    EXPECT_LT(std::abs(actual->microsTo(expected)), 1000000)
        << what << ": " << actual->toIsoMicros().toStdString();
}

// A database of its own (folder, db) with kUser signed in.
class SchedulerServiceTest : public ::testing::Test, protected test::OpenStore {
protected:
    test::SignedInUser user{kUser};

    SchedulerService &scheduler(qint64 maxStepMs = DeadlineTimer::kMaxStepMs) {
        // The new service is built before the assignment destroys the previous one, so a reference
        // returned by an earlier call must not be used after the next. The callbacks capture this
        // fixture, which therefore has to outlive the service.
        service = std::make_unique<SchedulerService>(
            db.store(), [this](Rule rule, std::optional<QString> uid) { return scan(std::move(rule), uid); },
            [this] { return now(); }, maxStepMs);
        return *service;
    }

    DateTime now() const { return DateTime::now().addMicros(offsetMicros); }
    // Stores a distance from the real clock and not a fixed time, so now() keeps running after the
    // jump. setNow(now().addSecs(120)) moves the offset on by 120 s from wherever it stood.
    void setNow(const DateTime &time) { offsetMicros = DateTime::now().microsTo(time); }

    // The arguments are taken by value so that they live in the coroutine's frame while it sleeps
    // on hold.
    QCoro::Task<FullScanResult> scan(Rule rule, std::optional<QString> uid) {
        scans << rule.uuid;
        EXPECT_EQ(uid, rule.uid);
        // Sleeping through co_await leaves the event loop free, so the test can change hold and
        // timers can fire while this run is still open.
        while (hold) {
            co_await QCoro::sleepFor(5ms);
        }
        if (failScans) {
            throw std::runtime_error("scan failed");
        }
        co_return FullScanResult{1, 0, 1, 3};
    }

    Rule saveRule(const QString &uuid, const QString &mode, const QString &config,
                  std::optional<DateTime> last = std::nullopt, int64_t priority = 0) {
        Rule rule = test::makeRule(uuid, kUser);
        rule.triggerMode = mode;
        rule.scheduleConfig = config;
        rule.lastScheduledAt = last;
        rule.priority = priority;
        RuleRepository(db.store()).saveRule(rule);
        return rule;
    }

    std::optional<DateTime> storedLast(const QString &uuid) {
        // The rule must be stored for kUser: the optional is dereferenced without a check.
        return RuleRepository(db.store()).getRuleByUuid(uuid, kUser)->lastScheduledAt;
    }

    int64_t offsetMicros = 0;
    QStringList scans;
    bool hold = false;
    bool failScans = false;
    std::unique_ptr<SchedulerService> service;
};

TEST_F(SchedulerServiceTest, StartCatchesUpOnOverdueAndNeverRunRulesInOrderThenSetsTimers) {
    setNow(todayAt(12, 0));
    // Three hours since the last run against an interval of one hour, so this one is overdue. The
    // priorities 1 to 7 follow the order of saving, which is the order the runs are expected in.
    saveRule("overdue-interval", "interval", R"({"intervalMinutes":60})", now().addSecs(-3 * 3600), 1);
    saveRule("never-run-calendar", "calendar", R"({"type":"calendar","time":"10:00"})", std::nullopt, 2);
    saveRule("recent-interval", "interval", R"({"intervalMinutes":60})", now().addSecs(-600), 3);
    saveRule("zero-interval", "schedule", R"({"cron":"*/0 * * * *"})", std::nullopt, 4);
    saveRule("watched", "event", "{}", std::nullopt, 5);
    // The interval is a text where the other rules give a number; such a configuration gets
    // neither a run nor a timer.
    saveRule("unreadable", "interval", R"({"intervalMinutes":"30"})", std::nullopt, 6);
    saveRule("manual-only", "manual", "{}", std::nullopt, 7);

    SchedulerService &s = scheduler();
    test::awaitTask(s.init());

    EXPECT_EQ(scans, (QStringList{"overdue-interval", "never-run-calendar", "zero-interval"}));
    expectNear(storedLast("overdue-interval"), now(), "last run stored");
    expectNear(storedLast("never-run-calendar"), now(), "last run stored");
    // The stored time lies 600 s back. A run would have replaced it by about now, which is later
    // than 599 s back.
    EXPECT_FALSE(storedLast("recent-interval").has_value() &&
                 *storedLast("recent-interval") > now().addSecs(-599));

    // The two hourly rules, the calendar rule and the zero interval. The count also covers the
    // manual rule, which has no check of its own below.
    EXPECT_EQ(s.pendingTimerCount(), 4);
    expectNear(s.pendingTriggerOf("overdue-interval"), now().addSecs(3600),
               "interval counts from the run's end");
    // 3600 s of interval less the 600 s already gone leave 3000 s.
    expectNear(s.pendingTriggerOf("recent-interval"), now().addSecs(3000), "interval from the last run");
    // At 12:00 today's 10:00 is over, so tomorrow's is next. A calendar time does not depend on
    // when the run ended and can be compared exactly.
    EXPECT_EQ(s.pendingTriggerOf("never-run-calendar"), todayAt(10, 0, 1));
    expectNear(s.pendingTriggerOf("zero-interval"), now().addSecs(60), "a zero interval is one minute");
    EXPECT_FALSE(s.pendingTriggerOf("watched"));
    EXPECT_FALSE(s.pendingTriggerOf("unreadable"));
}

TEST_F(SchedulerServiceTest, ADailyRuleIsCaughtUpOnlyWhenItsTimePassedSinceTheLastRun) {
    struct Case {
        int startHour;
        bool runsAtStart;
        DateTime nextTimer;
    };
    // The last run ended yesterday just after 10:00.
    const Case cases[] = {{12, true, todayAt(10, 0, 1)}, {9, false, todayAt(10, 0)}};
    // Started at 12:30, today's 10:00 lies after the last run at 10:05 yesterday, so the rule is
    // caught up. Started at 9:30, the latest 10:00 is yesterday's, five minutes before that run,
    // so only the timer is set. Saving the rule anew in each round puts the last run back to
    // yesterday.
    for (const Case &c : cases) {
        scans.clear();
        setNow(todayAt(c.startHour, 30));
        saveRule("daily", "calendar", R"({"type":"calendar","time":"10:00"})", todayAt(10, 5, -1));
        SchedulerService &s = scheduler();
        test::awaitTask(s.init());
        EXPECT_EQ(scans.size(), c.runsAtStart ? 1 : 0) << c.startHour;
        EXPECT_EQ(s.pendingTriggerOf("daily"), c.nextTimer) << c.startHour;
    }
}

TEST_F(SchedulerServiceTest, ATimerFiringWhileItsRuleRunsSkipsTheRunAndSetsTheNextTimer) {
    saveRule("slow", "interval", R"({"intervalMinutes":60})");
    SchedulerService &s = scheduler();
    // Must be set before the refresh, so that the first run is still open when the second start
    // falls due. The refresh itself returns without waiting for that run.
    hold = true;
    test::awaitTask(s.refresh());
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.isRunning("slow"); }, kWaitMs));

    // Never run yet and started over a minute ago, so the refresh makes it due at once while the
    // first run still goes on.
    setNow(now().addSecs(120));
    test::awaitTask(s.refresh());
    // The limit of 1800 s tells the new timer, about 3600 s ahead, from the one that is due at
    // once. A missing timer counts as a default DateTime and keeps the wait going.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return s.pendingTriggerOf("slow").value_or(DateTime()) > now().addSecs(1800); }, kWaitMs));
    expectNear(s.pendingTriggerOf("slow"), now().addSecs(3600), "next timer set after the skip");
    EXPECT_EQ(scans.size(), 1);

    hold = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.isRunning("slow"); }, kWaitMs));
    // The skipped start is not made up for once the first run has ended.
    EXPECT_EQ(scans.size(), 1);
    expectNear(storedLast("slow"), now(), "last run stored");
}

TEST_F(SchedulerServiceTest, AFailedRunKeepsTheLastRunTimeAndStillSetsTheNextTimer) {
    // Due 50 ms from now.
    const DateTime last = now().addSecs(-1800).addMSecs(50);
    saveRule("failing", "interval", R"({"intervalMinutes":30})", last);
    failScans = true;
    SchedulerService &s = scheduler();
    test::awaitTask(s.refresh());
    // The first timer is at most 50 ms ahead, so one more than 60 s ahead can only be the timer
    // set after the failure.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return s.pendingTriggerOf("failing").value_or(DateTime()) > now().addSecs(60); }, kWaitMs));
    EXPECT_EQ(scans.size(), 1);
    EXPECT_EQ(storedLast("failing"), last);
    // Counted from the failed attempt. Counted from the unchanged last run, the rule would be due
    // again at once and fail in a tight loop.
    expectNear(s.pendingTriggerOf("failing"), now().addSecs(1800), "next timer");
}

TEST_F(SchedulerServiceTest, ATimerOfARuleThatIsNoLongerTheUsersEnabledScheduledRuleRunsNothing) {
    // The first entry is the control: it shows that the jump of the clock does fire the timer,
    // without which the silence in the other cases would prove nothing. Each text serves as the
    // rule's uuid too.
    const std::pair<const char *, std::function<void(Rule &)>> cases[] = {
        {"unchanged", [](Rule &) {}},
        {"disabled",
         [this](Rule &r) {
             r.isEnabled = false;
             RuleRepository(db.store()).saveRule(r);
         }},
        {"deleted", [this](Rule &r) { RuleRepository(db.store()).deleteRuleByUuid(r.uuid, kUser); }},
        {"now real-time",
         [this](Rule &r) {
             r.triggerMode = "event";
             RuleRepository(db.store()).saveRule(r);
         }},
        {"user signed out", [](Rule &) { UserContext::instance().reset(); }},
    };
    for (const auto &[what, change] : cases) {
        UserContext::instance().setCurrentUid(kUser);
        scans.clear();
        // Due in an hour; the test clock jumps there once the rule has changed.
        Rule rule = saveRule(what, "interval", R"({"intervalMinutes":60})", now());
        // With steps of 10 ms the timer soon reads the clock again after the jump; with the
        // default limit it could sleep on in real time.
        SchedulerService &s = scheduler(10);
        test::awaitTask(s.refresh());
        ASSERT_TRUE(s.pendingTriggerOf(what)) << what;
        change(rule);
        setNow(now().addSecs(3601));
        if (QString(what) == "unchanged") {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return s.pendingTriggerOf(what).has_value() && scans.contains(what); }, kWaitMs));
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s.pendingTriggerOf(what); }, kWaitMs)) << what;
        // The timer may be gone before a scan it started is noted, so a late one gets 20 ms to
        // show up.
        QTest::qWait(20);
        // Asks for this rule alone, because the unchanged rule of the first round stays stored and
        // may run in later rounds.
        EXPECT_FALSE(scans.contains(what)) << what;
        EXPECT_FALSE(s.pendingTriggerOf(what)) << what;
    }
}

TEST_F(SchedulerServiceTest, SchedulesBeyondTheirRangeAreNotScheduledAndNothingRunsTwiceInAMinute) {
    // The clock stands at 9:59:40. The calendar rule has not run yet and is caught up at once; its
    // 10:00 comes only 20 s later, so the next start moves to about 10:00:40.
    setNow(todayAt(10, 0).addSecs(-20));
    // The largest 64-bit number of minutes: turned into seconds or microseconds it would overflow,
    // and a wrapped value could look like a time long past.
    saveRule("huge-interval", "interval", R"({"intervalMinutes":9223372036854775807})", now().addSecs(-3600));
    saveRule("huge-cron", "schedule", R"({"cron":"*/99999999999999999 * * * *"})");
    saveRule("calendar-soon", "calendar", R"({"type":"calendar","time":"10:00"})");

    SchedulerService &s = scheduler();
    QCoro::waitFor(s.init());

    EXPECT_EQ(scans, QStringList{"calendar-soon"});
    EXPECT_FALSE(s.pendingTriggerOf("huge-interval"));
    EXPECT_FALSE(s.pendingTriggerOf("huge-cron"));
    // Its time follows 20 s after the run started: the next start waits for the minute.
    expectNear(s.pendingTriggerOf("calendar-soon"), now().addSecs(60), "a minute after the last start");
}

TEST_F(SchedulerServiceTest, RefreshRebuildsTimersAndCancelAllDropsThem) {
    Rule rule = saveRule("hourly", "interval", R"({"intervalMinutes":60})", now());
    saveRule("daily", "calendar", R"({"type":"calendar"})", now());
    // A rule naming a place with U+0000 is invalid and never scheduled.
    Rule nul = saveRule("nul", "interval", R"({"intervalMinutes":60})", now());
    nul.sourceDirs = {QStringLiteral("/in") + QChar(u'\0') + QStringLiteral("x")};
    RuleRepository(db.store()).saveRule(nul);
    SchedulerService &s = scheduler();
    test::awaitTask(s.refresh());
    // Only the hourly and the daily rule count. The daily one gets a timer although its
    // configuration names no time.
    EXPECT_EQ(s.pendingTimerCount(), 2);
    EXPECT_FALSE(s.pendingTriggerOf("nul"));
    rule.isEnabled = false;
    RuleRepository(db.store()).saveRule(rule);
    test::awaitTask(s.refresh());
    EXPECT_EQ(s.pendingTimerCount(), 1);
    s.cancelAll();
    EXPECT_EQ(s.pendingTimerCount(), 0);
    EXPECT_TRUE(scans.isEmpty());
}

TEST(DeadlineTimerTest, ADeadlineBeyondOneTimerIntervalIsReachedInSteps) {
    int64_t offset = 0;
    const auto clock = [&] { return DateTime::now().addMicros(offset); };
    int fired = 0;
    const DateTime deadline = clock().addSecs(40LL * 24 * 3600);

    // 40 days are 3456000000 ms, more than the 2147483647 ms a 32-bit timer interval can hold, so
    // even the default limit needs more than one step.
    DeadlineTimer farAway(deadline, clock, [&] { ++fired; });
    DeadlineTimer stepped(
        deadline, clock, [&] { ++fired; }, 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stepped.steps() >= 3; }, kWaitMs));
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(farAway.steps(), 1);

    offset = 40LL * 24 * 3600 * 1000000;
    // Both timers share the counter. The stepped one reads the clock again within 10 ms and fires;
    // the other still sleeps through its long first step.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, kWaitMs));
    QTest::qWait(30);
    EXPECT_EQ(fired, 1) << "only the stepped timer has reached its deadline, once";
}

TEST_F(SchedulerServiceTest, AMonthlyRuleMoreThanTwentyFiveDaysAheadKeepsItsTimer) {
    setNow(todayAt(12, 0));
    // Today's day of the month, whose time has passed: next month at the earliest.
    const int64_t day = QDate::currentDate().day();
    saveRule(
        "far", "calendar",
        QStringLiteral(R"({"type":"calendar","time":"10:00","period":"monthly","monthDay":%1})").arg(day),
        now());
    SchedulerService &s = scheduler(10);
    test::awaitTask(s.refresh());
    const std::optional<DateTime> due = s.pendingTriggerOf("far");
    ASSERT_TRUE(due.has_value());
    // The shortest month has 28 days, so from 12:00 today to 10:00 on the same day next month is
    // about 27 days and 22 hours at the least.
    EXPECT_GT(now().microsTo(*due), 25LL * 24 * 3600 * 1000000);
    // Room for several steps of 10 ms, none of which may take the far deadline for reached.
    QTest::qWait(50);
    EXPECT_TRUE(scans.isEmpty());
    setNow(due->addSecs(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scans.size() == 1; }, kWaitMs));
}

} // namespace
} // namespace quillmarsh
