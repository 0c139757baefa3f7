// Freed memory is handed back only once no request has been answered for a quiet moment, and
// once for all the large answers before it.
#include "services/cli/idle_memory_return.h"

#include <QTest>

#include <gtest/gtest.h>

namespace quillmarsh {
namespace {

constexpr std::chrono::milliseconds kQuiet{30};

// Runs the event loop for a few quiet moments.
void waitAWhile() {
    QTest::qWait(int(3 * kQuiet.count()));
}

TEST(IdleMemoryReturn, HandsBackOnceTheProcessIsQuietAndNeverDuringARequest) {
    int givenBack = 0;
    IdleMemoryReturn freed([&givenBack] { ++givenBack; }, kQuiet);

    // Nothing freed: nothing handed back.
    freed.requestStarted();
    freed.requestEnded();
    waitAWhile();
    EXPECT_EQ(givenBack, 0);

    // Freed while a request of a script is answered: held back until it ends and a quiet
    // moment passed; two large answers in a row are handed back once.
    freed.requestStarted();
    freed.noteFreed();
    freed.noteFreed();
    waitAWhile();
    EXPECT_EQ(givenBack, 0);
    freed.requestEnded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return givenBack == 1; }, 2000));
    waitAWhile();
    EXPECT_EQ(givenBack, 1);

    // A request that starts during the quiet moment postpones it again.
    freed.noteFreed();
    freed.requestStarted();
    waitAWhile();
    EXPECT_EQ(givenBack, 1);
    freed.requestEnded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return givenBack == 2; }, 2000));
}

} // namespace
} // namespace quillmarsh
