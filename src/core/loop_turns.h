#pragma once

#include <QElapsedTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace quillmarsh {

// Work on the window's thread that decides many things one after another, most of them without
// waiting for anything (a scan's files, a batch's items), lets the event loop turn now and then,
// so that the window answers and timers run all along.
class LoopTurns {
public:
    // The longest the work holds the thread before it lets the loop turn: far within what the
    // window must answer in, on a loaded machine too.
    static constexpr qint64 kHoldAtMostMs = 20;

    // Whether the work has held the thread long enough that the loop turns now (turn()).
    bool due() {
        if (!heldSince_.isValid()) {
            heldSince_.start();
        }
        return heldSince_.elapsed() >= kHoldAtMostMs;
    }
    // Lets the loop run what waits, then goes on.
    QCoro::Task<> turn() {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        heldSince_.restart();
    }

private:
    QElapsedTimer heldSince_;
};

} // namespace quillmarsh
