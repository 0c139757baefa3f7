#include "platform/gui/immediate_exit.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillmarsh::platform {

void giveEveryThreadThisThreadsPriority() {
    const pid_t self = pid_t(::syscall(SYS_gettid));
    const int niceness = ::getpriority(PRIO_PROCESS, 0);
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks) {
        return;
    }
    const sched_param normal{};
    while (const dirent *task = ::readdir(tasks)) {
        const pid_t thread = pid_t(std::atoi(task->d_name));
        if (thread <= 0 || thread == self) {
            continue;
        }
        // On Linux both calls take a thread's id.
        ::sched_setscheduler(thread, SCHED_OTHER, &normal);
        ::setpriority(PRIO_PROCESS, id_t(thread), niceness);
    }
    ::closedir(tasks);
}

void exitAtOnce(QWindow *shown, int exitCode) {
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The off-screen platform answers the X11 interface too, without a connection.
    if (xcb_connection_t *connection = x11 ? x11->connection() : nullptr) {
        // Unmapped directly: the toolkit's own hide waits for the window's render thread.
        if (shown && shown->handle()) {
            xcb_unmap_window(connection, xcb_window_t(shown->winId()));
        }
        xcb_flush(connection);
    }
    std::fflush(nullptr);
    giveEveryThreadThisThreadsPriority();
    ::_exit(exitCode);
}

} // namespace quillmarsh::platform
