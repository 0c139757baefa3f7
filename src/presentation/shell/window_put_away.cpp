/*
 * Hides or minimises the main window in place of closing it, depending on whether a tray is
 * available at that moment.
 */
#include "presentation/shell/window_put_away.h"

#include "platform/gui/window_manager.h"

#include <QSystemTrayIcon>

namespace quillmarsh {

void WindowPutAway::putAway(QWindow *window) {
    if (!window) {
        return;
    }
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        window->hide();
    } else {
        window->showMinimized();
    }
}

void WindowPutAway::onCloseRequests(platform::WindowManager &manager) {
    // The manager is also the connection's context, so the captured reference cannot be used after
    // its destruction.
    QObject::connect(&manager, &platform::WindowManager::closeRequested, &manager,
                     [&manager] { putAway(manager.window()); });
}

} // namespace quillmarsh
