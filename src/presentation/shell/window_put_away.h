#pragma once

#include <QObject>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

namespace platform {
class WindowManager;
}

// Where the main window goes when the user closes it: hidden while the desktop has a tray (its
// icon brings the window back), else minimised, so it never vanishes with no way back but a
// second start.
class WindowPutAway : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit WindowPutAway(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static void putAway(QWindow *window);
    // The desktop's close requests of the managed window (Alt+F4, the taskbar) put it away.
    static void onCloseRequests(platform::WindowManager &manager);
};

} // namespace quillmarsh
