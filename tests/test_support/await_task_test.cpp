/*
 * Checks that awaitTask hands back the value, or rethrows the error, of a coroutine that really
 * suspends, with and without a result.
 */
#include "support/await_task.h"

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

using quillmarsh::test::awaitTask;

namespace {
QCoro::Task<int> valueAfterTimer(bool fail) {
    QTimer timer;
    timer.start(5);
    // Suspends for about 5 ms, so the value or the error comes only after the event loop resumes
    // the task.
    co_await timer;
    if (fail) {
        throw std::runtime_error("boom");
    }
    co_return 7;
}

QCoro::Task<> nothingAfterTimer(bool fail) {
    co_await valueAfterTimer(fail);
}
} // namespace

TEST(AwaitTask, GivesTheValueOrRethrowsTheErrorOfASuspendedTask) {
    EXPECT_EQ(awaitTask(valueAfterTimer(false)), 7);
    EXPECT_THROW(awaitTask(valueAfterTimer(true)), std::runtime_error);
    EXPECT_NO_THROW(awaitTask(nothingAfterTimer(false)));
    EXPECT_THROW(awaitTask(nothingAfterTimer(true)), std::runtime_error);
}
