#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <deque>

namespace quillmarsh {

// One timer for every file of the monitor's stability wait. Each waiter resumes once the whole
// interval has passed since it began to wait, so two readings around a wait stay a fixed interval
// apart however many files settle at once; the waits end in the order they began.
class SettlingTick : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    class Wait {
    public:
        explicit Wait(SettlingTick &tick) : tick_(tick) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { tick_.enqueue(waiter); }
        void await_resume() const noexcept {}

    private:
        SettlingTick &tick_;
    };

    explicit SettlingTick(std::chrono::milliseconds interval);

    // co_await wait(): resumes after the interval.
    Wait wait() { return Wait(*this); }
    // The owner goes: the tick deletes itself once no wait is left, so a wait begun before resumes
    // as planned (its coroutine then finds its owner gone).
    void release();

private:
    struct Waiter {
        Clock::time_point dueAt;
        std::coroutine_handle<> handle;
    };

    void enqueue(std::coroutine_handle<> handle);
    void resumeDue();
    void armForFirst();

    std::chrono::milliseconds interval_;
    std::deque<Waiter> waiters_;
    QTimer timer_;
    bool released_ = false;
};

} // namespace quillmarsh
