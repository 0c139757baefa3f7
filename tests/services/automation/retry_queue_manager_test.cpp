/*
 * Checks how RetryQueueManager treats stored tasks: which ones a scan picks up, what each outcome
 * writes back, and when a task is given up. Clock, lock test and processor are all callbacks into
 * the fixture, so a scan's result is steered by `now`, `locked`, `failing` and `hold`. A typical
 * test stores a task with addTask(), awaits a scan, reads the row again through stored(), and
 * moves `now` forward by hand instead of waiting for minutes or hours.
 */
#include "data/store_fixture.h"
#include "services/automation/retry_queue_manager.h"
#include "support/await_task.h"
#include "support/signed_in_user.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <stdexcept>

namespace quillmarsh {
namespace {

using namespace std::chrono_literals;

const QString kUser = QStringLiteral("u1");

// A database of its own (folder, db) with kUser signed in.
class RetryQueueManagerTest : public ::testing::Test, protected test::OpenStore {
protected:
    test::SignedInUser user{kUser};

    // The callbacks read the fixture's members at the moment they are called, so a test can change
    // the clock or the locked paths between two scans of the same manager. The interval matters
    // only to tests that start the scanner.
    RetryQueueManager &queue(int scanIntervalMs = RetryQueueManager::kScanIntervalMs) {
        manager = std::make_unique<RetryQueueManager>(
            db.store(),
            [this](QString path, RuleTriggerType trigger, std::optional<QString> uid) {
                return process(std::move(path), trigger, std::move(uid));
            },
            [this](QString path) -> QCoro::Task<bool> { co_return locked.contains(path); },
            [this] { return now; }, scanIntervalMs);
        return *manager;
    }

    QCoro::Task<void> process(QString path, RuleTriggerType trigger, std::optional<QString> uid) {
        // Recorded before the hold loop, so a test can see that processing has begun while it is
        // still suspended.
        processed << path;
        EXPECT_EQ(trigger, RuleTriggerType::onModified);
        EXPECT_EQ(uid, kUser);
        while (hold) {
            // Gives control back to the event loop, which lets a test run a second scan while the
            // first one is stuck here.
            co_await QCoro::sleepFor(5ms);
        }
        if (failing.contains(path)) {
            // Inside a coroutine the exception is kept in the task and rethrown where the manager
            // awaits it, much like a failure of the engine.
            throw std::runtime_error("engine broke");
        }
    }

    // Stores the task directly, without the manager, and returns it so that the test can look it
    // up by id and compare it with the row later.
    RetryTask addTask(const QString &path, DateTime due, const QString &uid = kUser,
                      RetryStatus status = RetryStatus::pending, int64_t count = 0) {
        RetryTask task;
        task.uid = uid;
        task.ruleUuid = "rule";
        task.filePath = path;
        task.retryCount = count;
        task.nextRetryTime = due;
        task.triggerType = RuleTriggerType::onModified;
        task.status = status;
        db.store().retryTasks().put(task);
        return task;
    }

    // Empty once the row is gone, which is how tests recognise a finished task.
    std::optional<RetryTask> stored(const RetryTask &task) { return db.store().retryTasks().get(task.id); }

    // A fixed starting point in microseconds. Due times and expected retry times are computed from
    // it, so no assertion depends on the real clock.
    DateTime now = DateTime::fromUtcMicros(1'700'000'000'000'000);
    QStringList processed;
    QStringList locked;
    QStringList failing;
    bool hold = false;
    std::unique_ptr<RetryQueueManager> manager;
};

// Three tasks must be left untouched: one due exactly now, one of another user and one already
// failed. The other four each meet a different end: done, file missing, file locked, processor
// throwing.
TEST_F(RetryQueueManagerTest, OneScanHandlesEachDueTaskOfTheUserByItsOutcome) {
    const QString present = folder.write("present.txt", "x");
    const QString busy = folder.write("busy.txt", "x");
    const QString breaking = folder.write("breaking.txt", "x");
    locked << busy;
    failing << breaking;
    const RetryTask done = addTask(present, now.addSecs(-1));
    const RetryTask notYet = addTask(present, now);
    const RetryTask otherUser = addTask(present, now.addSecs(-1), "u2");
    const RetryTask alreadyFailed = addTask(present, now.addSecs(-1), kUser, RetryStatus::failed);
    const RetryTask gone = addTask(folder.file("gone.txt"), now.addSecs(-1));
    const RetryTask stillLocked = addTask(busy, now.addSecs(-1));
    const RetryTask raising = addTask(breaking, now.addSecs(-1));

    test::awaitTask(queue().scanAndProcess());

    // `busy` is absent because a locked file is never passed to the processor, and the missing
    // file does not get there either.
    EXPECT_EQ(processed, (QStringList{present, breaking}));
    EXPECT_FALSE(stored(done)) << "a processed task is removed";
    for (const RetryTask &untouched : {notYet, otherUser, alreadyFailed}) {
        EXPECT_EQ(stored(untouched), untouched) << "due strictly before the scan, of the user, pending";
    }
    const RetryTask missing = *stored(gone);
    EXPECT_EQ(missing.status, RetryStatus::failed);
    EXPECT_EQ(missing.lastError, "文件不存在");
    // A missing file fails the task at once, without counting an attempt or planning another.
    EXPECT_EQ(missing.retryCount, 0);

    const RetryTask waiting = *stored(stillLocked);
    EXPECT_EQ(waiting.status, RetryStatus::pending);
    EXPECT_EQ(waiting.retryCount, 1);
    EXPECT_EQ(waiting.lastError, "文件仍被锁定");
    EXPECT_EQ(waiting.nextRetryTime, now.addSecs(15 * 60));

    const RetryTask raised = *stored(raising);
    EXPECT_EQ(raised.retryCount, 1);
    // Only the exception's text is required, so the manager may add words around it.
    EXPECT_TRUE(raised.lastError->contains("engine broke"));
    EXPECT_EQ(raised.nextRetryTime, now.addSecs(15 * 60));
}

TEST_F(RetryQueueManagerTest, WaitsGrowUntilTheFourthFailureMarksTheTaskFailed) {
    const QString busy = folder.write("busy.txt", "x");
    locked << busy;
    RetryTask task = addTask(busy, now.addSecs(-1));
    RetryQueueManager &q = queue();
    // The wait depends on the number of failures so far: 15 minutes after the first, an hour after
    // the second, a day after the third. The count is then 3, and the next failure makes it 4 and
    // ends the task.
    for (const int64_t waitMinutes : {15, 60, 1440}) {
        const DateTime scanAt = now;
        test::awaitTask(q.scanAndProcess());
        task = *stored(task);
        EXPECT_EQ(task.nextRetryTime, scanAt.addSecs(waitMinutes * 60));
        EXPECT_EQ(task.status, RetryStatus::pending);
        // One second past the due time, because a task due exactly at the scan is not picked up.
        now = task.nextRetryTime.addSecs(1);
    }
    test::awaitTask(q.scanAndProcess());
    task = *stored(task);
    EXPECT_EQ(task.status, RetryStatus::failed);
    EXPECT_EQ(task.retryCount, 4);
    EXPECT_EQ(task.lastError, "超过最大重试次数: 文件仍被锁定");

    now = now.addSecs(365LL * 24 * 3600);
    test::awaitTask(q.scanAndProcess());
    EXPECT_EQ(*stored(task), task) << "failed tasks are never scanned again";
}

TEST_F(RetryQueueManagerTest, ATaskWithoutAStoredCountIsRetriedEveryFiveMinutesAndNeverFails) {
    const QString busy = folder.write("busy.txt", "x");
    locked << busy;
    RetryTask task =
        addTask(busy, now.addSecs(-1), kUser, RetryStatus::pending, std::numeric_limits<int64_t>::min());
    RetryQueueManager &q = queue();
    // Five rounds, one more than the four failures that end a task counted from 0.
    for (int i = 0; i < 5; ++i) {
        test::awaitTask(q.scanAndProcess());
        task = *stored(task);
        EXPECT_EQ(task.status, RetryStatus::pending);
        EXPECT_EQ(task.nextRetryTime, now.addSecs(5 * 60));
        now = task.nextRetryTime.addSecs(1);
    }
}

TEST_F(RetryQueueManagerTest, ScansNeverOverlapSoATaskIsProcessedOnce) {
    const QString file = folder.write("slow.txt", "x");
    const RetryTask task = addTask(file, now.addSecs(-1));
    RetryQueueManager &q = queue();
    hold = true;
    // The task starts running at the call and stops in the hold loop, so this scan is still open
    // when the next one is requested.
    QCoro::Task<void> first = q.scanAndProcess();
    ASSERT_TRUE(QTest::qWaitFor([&] { return processed.size() == 1; }, 5000));
    // `hold` is still set here, so this returns only because the second scan gives up at once; if
    // it waited for the first one, the test would hang.
    test::awaitTask(q.scanAndProcess());
    // Released before the first scan is awaited, since process() would otherwise loop forever.
    hold = false;
    test::awaitTask(std::move(first));
    EXPECT_EQ(processed.size(), 1);
    EXPECT_FALSE(stored(task));
}

TEST_F(RetryQueueManagerTest, TheScannerScansOnEveryTickUntilStopped) {
    const QString file = folder.write("a.txt", "x");
    addTask(file, now.addSecs(-1));
    RetryQueueManager &q = queue(20);
    q.startScanner();
    EXPECT_TRUE(processed.isEmpty()) << "the first scan comes one period after the start";
    ASSERT_TRUE(QTest::qWaitFor([&] { return processed.size() == 1; }, 5000));
    q.stopScanner();
    EXPECT_FALSE(q.isScannerRunning());
    // Due at once, so a scanner that was still ticking would take it: 100 ms is five periods of 20
    // ms.
    addTask(file, now.addSecs(-1));
    QTest::qWait(100);
    EXPECT_EQ(processed.size(), 1);
}

} // namespace
} // namespace quillmarsh
