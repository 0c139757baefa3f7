#include "services/engine/runs_under_way.h"

#include <QMetaObject>

#include <qcoro/qcorosignal.h>

#include <utility>

namespace quillmarsh {

RunsUnderWay::Entry::Entry(RunsUnderWay &runs, std::function<void()> stop)
    : runs_(runs), stop_(std::move(stop)) {
    runs_.entries_.append(this);
    if (runs_.stopping_ > 0) {
        stop_();
    }
}

RunsUnderWay::Entry::~Entry() {
    runs_.entries_.removeOne(this);
    if (runs_.entries_.isEmpty() && runs_.stopping_ > 0) {
        // From the loop: the waiter goes on once the run's own frame is gone.
        QMetaObject::invokeMethod(&runs_, &RunsUnderWay::lastEnded, Qt::QueuedConnection);
    }
}

QCoro::Task<> RunsUnderWay::stopAll() {
    // Also when the wait is dropped: later runs are not stopped by it.
    struct Stopping {
        int &count;
        explicit Stopping(int &stopping) : count(stopping) { ++count; }
        ~Stopping() { --count; }
    } stopping(stopping_);
    for (Entry *entry : std::as_const(entries_)) {
        entry->stop_();
    }
    while (!entries_.isEmpty()) {
        co_await qCoro(this, &RunsUnderWay::lastEnded);
    }
}

} // namespace quillmarsh
