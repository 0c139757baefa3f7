#include "data/services/store/gate_pause.h"
#include "data/services/store/write_gate.h"
#include "support/await_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace quillmarsh {
namespace {

using namespace std::chrono_literals;

// Far longer than any wake-up takes, even on a loaded machine: a pause that lasts it was not woken.
constexpr auto kLongestPause = 20s;

// Another thread's transaction holds the gate until the test lets it go.
class HeldGate {
public:
    explicit HeldGate(WriteGate &gate) : gate_(gate) {
        std::promise<void> held;
        holder_ = std::thread([this, &held] {
            gate_.acquire(1s);
            held.set_value();
            letGo_.get_future().wait();
            gate_.release();
        });
        held.get_future().wait();
    }
    ~HeldGate() {
        letGoOnce();
        holder_.join();
    }
    void letGoOnce() {
        if (!letGone_) {
            letGone_ = true;
            letGo_.set_value();
        }
    }

private:
    WriteGate &gate_;
    std::promise<void> letGo_;
    bool letGone_ = false;
    std::thread holder_;
};

qint64 msPaused(GatePause &pause) {
    QElapsedTimer clock;
    clock.start();
    test::awaitTask(pause.elapsed());
    return clock.elapsed();
}

// The pause between two tries for the gate ends as soon as the gate is let go, whether that comes
// during the try it follows or while it pauses.
TEST(GatePause, EndsOnceTheGateIsLetGoDuringTheTryOrThePause) {
    for (const bool duringTheTry : {true, false}) {
        SCOPED_TRACE(duringTheTry ? "let go during the try" : "let go during the pause");
        WriteGate gate;
        HeldGate held(gate);
        GatePause pause(&gate, kLongestPause);
        if (duringTheTry) {
            held.letGoOnce();
        } else {
            // An event of the loop: it runs only once the pause is awaited.
            QTimer::singleShot(0, [&held] { held.letGoOnce(); });
        }
        EXPECT_LT(msPaused(pause), 10000);
    }
}

// Without a release, or without a gate, the pause lasts its length; a release once it is over
// wakes nothing.
TEST(GatePause, LastsItsLengthWhenNothingLetsTheGateGo) {
    WriteGate gate;
    {
        const HeldGate held(gate);
        for (WriteGate *pausedFor : {&gate, static_cast<WriteGate *>(nullptr)}) {
            GatePause pause(pausedFor, 200ms);
            // A coarse timer may end up to 5 % early.
            EXPECT_GE(msPaused(pause), 190);
        }
    }
    // The gate has been let go since: its wake-up finds no pause.
    QCoreApplication::processEvents();
    EXPECT_TRUE(gate.acquire(0ms));
    gate.release();
}

} // namespace
} // namespace quillmarsh
