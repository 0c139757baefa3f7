/*
 * Counts held slots and lets callers beyond the limit sleep on a signal object in a queue.
 * release() lowers the count and signals the front waiter, which takes the slot itself once it
 * resumes.
 */
#include "core/async_semaphore.h"

#include <QMetaObject>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace quillmarsh {

AsyncSemaphore::AsyncSemaphore(int slots) : slots_(slots) {}

AsyncSemaphore::~AsyncSemaphore() = default;

QCoro::Task<bool> AsyncSemaphore::acquire(std::chrono::milliseconds wait, std::function<void()> onWait) {
    // Tested again after each wake-up, because another caller may have taken the freed slot before
    // the woken one resumed.
    while (active_ >= slots_) {
        if (onWait) {
            onWait();
        }
        auto waiter = std::make_shared<AsyncSemaphoreTurn>();
        waiters_.push_back(waiter);
        auto wakeUp = qCoro(waiter.get(), &AsyncSemaphoreTurn::given, wait);
        const auto woken = co_await std::move(wakeUp);
        if (!woken) {
            // A waiter that gave up leaves the queue, or a later release() would spend its wake-up
            // on it.
            std::erase(waiters_, waiter);
            co_return false;
        }
    }
    ++active_;
    co_return true;
}

void AsyncSemaphore::release() {
    --active_;
    if (!waiters_.empty()) {
        const std::shared_ptr<AsyncSemaphoreTurn> next = waiters_.front();
        waiters_.pop_front();
        // From the loop, as a timer of no delay would: the waiter resumes after this caller.
        QMetaObject::invokeMethod(next.get(), &AsyncSemaphoreTurn::given, Qt::QueuedConnection);
    }
}

} // namespace quillmarsh
