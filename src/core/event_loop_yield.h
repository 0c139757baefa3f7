#pragma once

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>

#include <chrono>

namespace quillmarsh {

// Whether the caller runs on the thread of the application's event loop, with the application
// not ending: only there may a wait let the loop run.
bool mayYieldToEventLoop();

// Lets the application's event loop run for about `pause` while code on its thread waits for
// something held elsewhere (another program's lock), so the window keeps answering meanwhile.
// Answers false at once, having let nothing run, where mayYieldToEventLoop() is false or once
// the application is told to end: the caller then stops waiting that way.
bool yieldToEventLoop(std::chrono::milliseconds pause);

// Waits for the future; on the event loop's thread the loop runs meanwhile.
template <typename T> void waitLettingEventLoopRun(QFuture<T> future) {
    if (!future.isFinished() && mayYieldToEventLoop()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        loop.exec();
    }
    // Left early only when the application is ending.
    future.waitForFinished();
}

} // namespace quillmarsh
