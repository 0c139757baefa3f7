#include "services/automation/settling_tick.h"

#include <algorithm>
#include <vector>

namespace quillmarsh {

SettlingTick::SettlingTick(std::chrono::milliseconds interval) : interval_(interval) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SettlingTick::resumeDue);
}

void SettlingTick::release() {
    released_ = true;
    if (waiters_.empty()) {
        deleteLater();
    }
}

void SettlingTick::enqueue(std::coroutine_handle<> handle) {
    // Every wait lasts the same interval, so the queue stays ordered by due time.
    waiters_.push_back({Clock::now() + interval_, handle});
    if (!timer_.isActive()) {
        armForFirst();
    }
}

void SettlingTick::resumeDue() {
    const auto now = Clock::now();
    std::vector<std::coroutine_handle<>> due;
    while (!waiters_.empty() && waiters_.front().dueAt <= now) {
        due.push_back(waiters_.front().handle);
        waiters_.pop_front();
    }
    if (!waiters_.empty()) {
        armForFirst();
    }
    // A resumed waiter may wait again: it joins the back of the queue, after every one taken here.
    for (const auto handle : due) {
        handle.resume();
    }
    if (released_ && waiters_.empty()) {
        deleteLater();
    }
}

void SettlingTick::armForFirst() {
    const auto remaining = waiters_.front().dueAt - Clock::now();
    const auto remainingMs = std::chrono::ceil<std::chrono::milliseconds>(remaining);
    timer_.start(std::max(remainingMs, std::chrono::milliseconds(0)));
}

} // namespace quillmarsh
