#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

class QTimer;

namespace quillmarsh {

// At most a fixed number of holders at once on the event loop; a further caller waits its turn,
// first come first served, for a bounded time.
class AsyncSemaphore {
public:
    explicit AsyncSemaphore(int slots);
    ~AsyncSemaphore();
    AsyncSemaphore(const AsyncSemaphore &) = delete;
    AsyncSemaphore &operator=(const AsyncSemaphore &) = delete;

    // True once a slot is held; false when none came free within wait. onWait is called each
    // time the caller has to join the queue.
    QCoro::Task<bool> acquire(std::chrono::milliseconds wait, std::function<void()> onWait = {});
    // Gives a held slot back and wakes the longest waiter.
    void release();

    int active() const { return active_; }
    int slots() const { return slots_; }

private:
    int slots_;
    int active_ = 0;
    std::deque<std::shared_ptr<QTimer>> waiters_;
};

} // namespace quillmarsh
