#pragma once

#include "platform/date_time.h"

#include <QObject>
#include <QTimer>

#include <climits>
#include <functional>

namespace quillmarsh {

// A one-shot timer for a point in time that may lie further ahead than one QTimer interval can
// reach (about 24.8 days): it waits in steps, asking the clock again after each.
class DeadlineTimer : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<DateTime()>;
    static constexpr qint64 kMaxStepMs = INT_MAX;

    DeadlineTimer(DateTime deadline, Clock clock, std::function<void()> onDue, qint64 maxStepMs = kMaxStepMs,
                  QObject *parent = nullptr);

    const DateTime &deadline() const { return deadline_; }
    // Steps taken so far (one for a deadline within reach).
    int steps() const { return steps_; }

private:
    void arm();

    DateTime deadline_;
    Clock clock_;
    std::function<void()> onDue_;
    qint64 maxStepMs_;
    QTimer timer_;
    int steps_ = 0;
};

} // namespace quillmarsh
