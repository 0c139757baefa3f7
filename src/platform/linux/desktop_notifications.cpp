/*
 * Sends notifications to the server on the session bus and turns to a registered fallback when
 * there is no bus or the call fails. setup must come before show, because the stored application
 * name is both the sender's name and the sign that setup was done. The name and the fallback are
 * function-level statics, shared by the whole process.
 */
#include "platform/desktop_notifications.h"

#include <QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <optional>

namespace quillmarsh::platform {

namespace {

std::optional<QString> &applicationName() {
    static std::optional<QString> name;
    return name;
}

DesktopNotifications::Fallback &fallbackShower() {
    static DesktopNotifications::Fallback fallback;
    return fallback;
}

// Reads the application name without a check, so the caller must have tested isSetUp first.
QDBusMessage notifyCall(const QString &title, const QString &body, bool silent) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("suppress-sound"), silent);
    // The order is fixed by the notification specification: sender, id to replace (0 for a new
    // one), icon, title, body, actions, hints, expiry (-1 leaves it to the server). The casts
    // matter because the call's D-Bus signature follows from the argument types.
    call << *applicationName() << uint(0) << QString() << title << body << QStringList() << hints << int(-1);
    return call;
}

} // namespace

QCoro::Task<void> DesktopNotifications::setup(QString appName) {
    applicationName() = std::move(appName);
    co_return;
}

void DesktopNotifications::setFallback(Fallback fallback) {
    fallbackShower() = std::move(fallback);
}

bool DesktopNotifications::isSetUp() {
    return applicationName().has_value();
}

QCoro::Task<void> DesktopNotifications::show(QString title, QString body, bool silent) {
    if (!isSetUp()) {
        throw NotificationError("Desktop notifications are not set up");
    }
    // The reason reported when there is no bus; a failed call replaces it with its own message.
    QString failure = QStringLiteral("no session bus");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        const QDBusMessage call = notifyCall(title, body, silent);
        QDBusPendingCall pending = bus.asyncCall(call);
        co_await pending;
        if (!pending.isError()) {
            co_return;
        }
        failure = pending.error().message();
    }
    if (!fallbackShower()) {
        throw NotificationError("No notification server: " + failure.toStdString());
    }
    fallbackShower()(title, body);
}

} // namespace quillmarsh::platform
