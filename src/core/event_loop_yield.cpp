#include "core/event_loop_yield.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace quillmarsh {

bool mayYieldToEventLoop() {
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread() && !QCoreApplication::closingDown();
}

bool yieldToEventLoop(std::chrono::milliseconds pause) {
    if (!mayYieldToEventLoop()) {
        return false;
    }
    QEventLoop loop;
    QTimer::singleShot(pause, &loop, &QEventLoop::quit);
    // An application told to end leaves every loop, and a new one then returns at once.
    return loop.exec() == 0;
}

} // namespace quillmarsh
