#pragma once

#include <QCoreApplication>
#include <QThread>

namespace quillmarsh {

// Whether the calling thread runs the application's event loop (the window's thread), where a
// wait for the disk or for another thread stops everything the user sees.
inline bool onEventLoopThread() {
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace quillmarsh
