/*
 * Runs a callback once memory was noted as freed and a full interval has then passed with no
 * request in progress.
 */
#include "services/cli/idle_memory_return.h"

namespace quillmarsh {

IdleMemoryReturn::IdleMemoryReturn(GiveBack giveBack, std::chrono::milliseconds quiet)
    : giveBack_(std::move(giveBack)) {
    timer_.setSingleShot(true);
    timer_.setInterval(quiet);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        pending_ = false;
        giveBack_();
    });
}

void IdleMemoryReturn::requestStarted() {
    ++answering_;
    timer_.stop();
}

void IdleMemoryReturn::requestEnded() {
    --answering_;
    _waitForQuiet();
}

void IdleMemoryReturn::noteFreed() {
    pending_ = true;
    _waitForQuiet();
}

void IdleMemoryReturn::_waitForQuiet() {
    // Starting a running timer restarts it: a free noted 600 ms into a 1000 ms wait moves the
    // callback to 1600 ms.
    if (pending_ && answering_ == 0) {
        timer_.start();
    }
}

} // namespace quillmarsh
