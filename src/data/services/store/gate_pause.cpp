#include "data/services/store/gate_pause.h"

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace quillmarsh {

// Lives and is read on the pausing thread only: the gate's wake-up reaches it as an event of that
// thread's loop, which runs only while the pause is awaited or after it.
struct GatePause::Wait {
    QTimer timer;
    bool woken = false;
};

GatePause::GatePause(WriteGate *gate, std::chrono::milliseconds longest)
    : wait_(std::make_shared<Wait>()), longest_(longest) {
    wait_->timer.setSingleShot(true);
    const QPointer<QAbstractEventDispatcher> loop = QAbstractEventDispatcher::instance();
    if (!gate || !loop) {
        return;
    }
    gate->wakeOnNextRelease([loop, waiting = std::weak_ptr<Wait>(wait_)] {
        // Most tries take the gate at once: their pause is gone before the gate is next let go.
        if (waiting.expired() || !loop) {
            return;
        }
        QMetaObject::invokeMethod(
            loop.data(),
            [waiting] {
                if (const std::shared_ptr<Wait> wait = waiting.lock()) {
                    wait->woken = true;
                    if (wait->timer.isActive()) {
                        wait->timer.start(0);
                    }
                }
            },
            Qt::QueuedConnection);
    });
}

GatePause::~GatePause() = default;

QCoro::Task<void> GatePause::elapsed() {
    if (wait_->woken) {
        co_return;
    }
    wait_->timer.start(longest_);
    co_await wait_->timer;
}

} // namespace quillmarsh
