/*
 * Starts coroutines without awaiting them and checks what startDetached does with an error that
 * escapes: it logs a warning under the given tag and hands the error to the registered reporter.
 * The tasks pause on a timer, so the tests must run the event loop themselves before an outcome
 * can show. Warnings gather in one global list, which the fixture clears and fills through a Qt
 * message handler.
 */
#include "core/detached_task.h"

#include "core/crash_report_hook.h"

#include "core/state_error.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace quillmarsh {
namespace {

QStringList warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtWarningMsg) {
        warnings.append(message);
    }
}

// Catches the warnings of one test (no application logger runs here, so they go to Qt's output).
class DetachedTaskTest : public ::testing::Test {
protected:
    DetachedTaskTest() {
        warnings.clear();
        previous_ = qInstallMessageHandler(collectWarnings);
    }
    ~DetachedTaskTest() override { qInstallMessageHandler(previous_); }

    // Runs the loop until a warning arrives or a generous bound passes.
    static void waitForAWarning() {
        // Running out of time is no failure here: the loop just ends, and the caller's check on
        // the warnings reports it.
        const QDeadlineTimer bound(std::chrono::seconds(30));
        while (warnings.isEmpty() && !bound.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }

private:
    QtMessageHandler previous_ = nullptr;
};

QCoro::Task<int> failAfterAPause(bool *finished) {
    // The pause returns control to the caller first, so the error escapes later, from the event
    // loop. The flag behind the pointer has to outlive the task.
    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    *finished = true;
    throw StateError(QStringLiteral("the store went away"));
}

QCoro::Task<void> succeedAfterAPause(bool *finished) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    *finished = true;
}

TEST_F(DetachedTaskTest, AnEscapingErrorIsLoggedUnderTheTagOnceTheTaskFails) {
    bool finished = false;
    startDetached(QStringLiteral("Scanner"), failAfterAPause(&finished));
    EXPECT_TRUE(warnings.isEmpty()); // still running after the call returned

    waitForAWarning();

    EXPECT_TRUE(finished);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("[Scanner] ")));
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("Bad state: the store went away")))
        << warnings[0].toStdString();
}

TEST_F(DetachedTaskTest, ATaskThatSucceedsLogsNothing) {
    bool finished = false;
    startDetached(QStringLiteral("Scanner"), succeedAfterAPause(&finished));
    const QDeadlineTimer bound(std::chrono::seconds(30));
    // Waits on the flag, because waiting for a warning that must not come would take the full 30
    // seconds.
    while (!finished && !bound.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_TRUE(finished);
    EXPECT_TRUE(warnings.isEmpty());
}

// What the crash reporter would get.
class RecordingReporter : public UnhandledErrorReporter {
public:
    void reportUnhandledError(const QString &layer, const QString &message, const QString &stackTrace) override {
        reports.append({layer, message, stackTrace});
    }
    QList<QStringList> reports;
};

TEST_F(DetachedTaskTest, AnEscapingErrorIsReportedWithThePlaceThatStartedTheTask) {
    RecordingReporter reporter;
    CrashReportHook::setUnhandledErrorReporter(&reporter);
    bool finished = false;
    // The expected place is the line directly below, so nothing, not even a comment, may be put
    // between these two statements.
    const int line = __LINE__ + 1;
    startDetached(QStringLiteral("Scanner"), failAfterAPause(&finished));
    waitForAWarning();
    // Cleared before the first ASSERT, which may leave the test early while the hook still points
    // to this local.
    CrashReportHook::setUnhandledErrorReporter(nullptr);

    ASSERT_EQ(reporter.reports.size(), 1);
    EXPECT_EQ(reporter.reports[0][0], "platform");
    EXPECT_EQ(reporter.reports[0][1], "Bad state: the store went away");
    EXPECT_EQ(reporter.reports[0][2],
              QStringLiteral("at DetachedTaskTest_AnEscapingErrorIsReportedWithThePlaceThatStartedTheTask_Test.TestBody "
                             "(detached_task_test.cpp:%1)")
                  .arg(line));
}

} // namespace
} // namespace quillmarsh
