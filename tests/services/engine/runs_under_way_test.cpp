#include "services/engine/runs_under_way.h"

#include "support/await_task.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillmarsh {
namespace {

QCoro::Task<> stopAndNote(RunsUnderWay &runs, bool &ended) {
    co_await runs.stopAll();
    ended = true;
}

// A stop asks each run under way to stop, and each run that starts while it waits, and goes on
// only once the last of them has ended; a run that starts after it is left alone.
TEST(RunsUnderWay, AStopAwaitsEveryRunAndStopsThoseStartingMeanwhile) {
    RunsUnderWay runs;
    int stopsAsked = 0;
    const auto countStop = [&stopsAsked] { ++stopsAsked; };
    auto first = std::make_unique<RunsUnderWay::Entry>(runs, countStop);
    bool stopped = false;
    QCoro::Task<> stopping = stopAndNote(runs, stopped);
    EXPECT_EQ(stopsAsked, 1);
    auto second = std::make_unique<RunsUnderWay::Entry>(runs, countStop);
    EXPECT_EQ(stopsAsked, 2);

    first.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(stopped);
    second.reset();
    EXPECT_TRUE(test::eventsUntil([&] { return stopped; }));
    test::awaitTask(std::move(stopping));

    const RunsUnderWay::Entry later(runs, countStop);
    EXPECT_EQ(stopsAsked, 2);
}

} // namespace
} // namespace quillmarsh
