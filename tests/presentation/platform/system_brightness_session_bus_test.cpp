// The "system" theme follows the desktop portal's colour scheme and its changes; runs on a
// private session bus with a stand-in portal.
#include "presentation/platform/system_brightness.h"
#include "presentation/support/surface_host.h"
#include "presentation/theme/current_theme.h"
#include "presentation/theme/theme_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quillmarsh;
using quillmarsh::test::waitUntil;

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// Answers "Read" with the scheme it holds and announces changes as the portal does, on a
// connection of its own.
class PortalStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit PortalStandIn(uint scheme)
        : scheme_(scheme), bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "portal-stand-in")) {
        bus_.registerObject(kPath, this, QDBusConnection::ExportAllSlots);
        bus_.registerService(kService);
    }
    ~PortalStandIn() override {
        bus_.unregisterService(kService);
        bus_.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus("portal-stand-in");
    }

    void change(uint scheme) {
        scheme_ = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(scheme));
        bus_.send(signal);
    }

public Q_SLOTS:
    QDBusVariant Read(const QString &group, const QString &key) {
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme_)));
    }

private:
    uint scheme_;
    QDBusConnection bus_;
};

TEST(SystemBrightness, TheSystemThemeFollowsThePortalAndItsChanges) {
    PortalStandIn portal(1);
    SystemBrightness brightness;
    ThemeManager preferences;
    CurrentTheme theme(preferences, brightness);
    QSignalSpy themeChanged(&theme, &CurrentTheme::changed);

    ASSERT_TRUE(waitUntil([&] { return brightness.isDark(); }));
    EXPECT_TRUE(theme.dark());

    portal.change(2);
    ASSERT_TRUE(waitUntil([&] { return !brightness.isDark(); }));
    EXPECT_FALSE(theme.dark());

    portal.change(1);
    ASSERT_TRUE(waitUntil([&] { return theme.dark(); }));

    // A chosen mode outweighs the desktop.
    preferences.setThemeMode(ThemeMode::light);
    EXPECT_TRUE(brightness.isDark());
    EXPECT_FALSE(theme.dark());

    // No preference: back to the palette, which is light here.
    preferences.setThemeMode(ThemeMode::system);
    portal.change(0);
    ASSERT_TRUE(waitUntil([&] { return !brightness.isDark(); }));
    EXPECT_FALSE(theme.dark());
    EXPECT_GE(themeChanged.count(), 3);
}

// After the portal has left the bus.
TEST(SystemBrightness, WithoutAPortalThePaletteDecides) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    SystemBrightness brightness;
    QCoreApplication::processEvents();
    EXPECT_FALSE(brightness.isDark());
}

} // namespace

#include "system_brightness_session_bus_test.moc"
