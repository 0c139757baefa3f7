#include "platform/gui/immediate_exit.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdio>
#include <unistd.h>

namespace quillmarsh::platform {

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
    ::_exit(exitCode);
}

} // namespace quillmarsh::platform
