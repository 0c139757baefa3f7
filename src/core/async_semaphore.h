#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace quillmarsh {

// A waiter's turn, given through the event loop. A signal of its own: awaiting one of Qt's
// private signals (QTimer::timeout) makes the awaiter bind a reference to a null pointer.
class AsyncSemaphoreTurn : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void given();
};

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
    std::deque<std::shared_ptr<AsyncSemaphoreTurn>> waiters_;
};

} // namespace quillmarsh
