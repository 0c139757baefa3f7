#include "core/deadline_timer.h"

#include <algorithm>

namespace quillmarsh {

DeadlineTimer::DeadlineTimer(DateTime deadline, Clock clock, std::function<void()> onDue, qint64 maxStepMs,
                             QObject *parent)
    : QObject(parent), deadline_(deadline), clock_(std::move(clock)), onDue_(std::move(onDue)),
      maxStepMs_(std::clamp<qint64>(maxStepMs, 1, kMaxStepMs)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (clock_() < deadline_) {
            arm();
            return;
        }
        // Last statement: the callback may replace (and so release) this timer.
        onDue_();
    });
    arm();
}

void DeadlineTimer::arm() {
    // Rounded up, so that the timer never wakes just before the deadline.
    const qint64 remaining = std::max<qint64>((clock_().microsTo(deadline_) + 999) / 1000, 0);
    ++steps_;
    timer_.start(static_cast<int>(std::min(remaining, maxStepMs_)));
}

} // namespace quillmarsh
