#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <stdexcept>

namespace quillmarsh::platform {

// A notification could be shown neither by the desktop nor by the fallback.
class NotificationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Desktop notifications of the program, set up once under its name. On Linux they go to the
// desktop's notification server (org.freedesktop.Notifications on the session bus); where
// there is none, the fallback the interface gives (a tray message) shows them.
class DesktopNotifications {
public:
    using Fallback = std::function<void(const QString &title, const QString &body)>;

    static QCoro::Task<void> setup(QString appName);
    static void setFallback(Fallback fallback);
    static bool isSetUp();

    // Raises NotificationError when neither the desktop nor a fallback shows it, or before setup.
    static QCoro::Task<void> show(QString title, QString body, bool silent = false);
};

} // namespace quillmarsh::platform
