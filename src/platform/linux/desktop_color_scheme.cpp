/*
 * Keeps the desktop's light or dark preference as the settings portal on the session bus reports
 * it. The constructor subscribes to changes first and then asks once for the current value, so a
 * change between the two steps is not missed. Both answers meet in take, which unwraps and
 * translates the value, stores it and tells the listeners. Without a session bus neither step
 * happens and the preference stays as it was initialised.
 */
#include "platform/desktop_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace quillmarsh::platform {

namespace {

constexpr const char *kService = "org.freedesktop.portal.Desktop";
constexpr const char *kPath = "/org/freedesktop/portal/desktop";
constexpr const char *kInterface = "org.freedesktop.portal.Settings";
constexpr const char *kGroup = "org.freedesktop.appearance";
constexpr const char *kKey = "color-scheme";
// A portal that hangs must not hold the theme back for long.
constexpr int kReadTimeoutMs = 2000;

// "Read" wraps the value in one variant more than the signal does; unwrap all of them.
QVariant unwrapped(QVariant value) {
    // Each round strips one real wrapper, so a number inside two variants comes out after two
    // rounds and a bare number passes through untouched.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

// In the portal's numbering 1 is dark and 2 is light; 0 and numbers unknown here mean no
// preference. A value that is not a number gives nullopt instead, so that take can ignore it.
std::optional<ColorSchemePreference> preferenceOf(const QVariant &value) {
    bool ok = false;
    const uint number = value.toUInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    switch (number) {
    case 1:
        return ColorSchemePreference::dark;
    case 2:
        return ColorSchemePreference::light;
    default:
        return ColorSchemePreference::noPreference;
    }
}

} // namespace

DesktopColorScheme::DesktopColorScheme(QObject *parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    bus.connect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QDBusMessage)));
    askPortal();
}

void DesktopColorScheme::askPortal() {
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                       QLatin1String(kInterface), QStringLiteral("Read"));
    call << QLatin1String(kGroup) << QLatin1String(kKey);
    // Asynchronous, so building the object does not wait for the portal.
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, kReadTimeoutMs);
    // Owned by this object, so an answer that comes after its destruction reaches nobody.
    auto *watcher = new QDBusPendingCallWatcher(pending, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        finished->deleteLater();
        // An error or a timeout leaves the preference as it is; a later change signal can still
        // set it.
        if (!reply.isError()) {
            take(reply.argumentAt(0));
        }
    });
}

void DesktopColorScheme::onSettingChanged(const QDBusMessage &message) {
    const QList<QVariant> arguments = message.arguments();
    // The portal sends this signal for its other settings too, with group, key and value as
    // arguments.
    if (arguments.size() == 3 && arguments[0].toString() == QLatin1String(kGroup) &&
        arguments[1].toString() == QLatin1String(kKey)) {
        take(arguments[2]);
    }
}

void DesktopColorScheme::take(const QVariant &portalValue) {
    const std::optional<ColorSchemePreference> answer = preferenceOf(unwrapped(portalValue));
    if (!answer) {
        return;
    }
    preference_ = answer;
    // Sent for each readable answer, even one equal to the value before it.
    Q_EMIT preferenceChanged();
}

} // namespace quillmarsh::platform
