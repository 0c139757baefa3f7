// The desktop portal check on a private session bus: no owner of the portal's name, then this
// process as its owner, and no session bus at all.
#include "platform/desktop_portal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

constexpr const char *kPortal = "org.freedesktop.portal.Desktop";

TEST(DesktopPortal, ItRunsOnlyWhileItsNameHasAnOwnerOnTheSessionBus) {
    EXPECT_FALSE(platform::desktopPortalRuns());
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerService(QString::fromLatin1(kPortal)));
    EXPECT_TRUE(platform::desktopPortalRuns());
    ASSERT_TRUE(bus.unregisterService(QString::fromLatin1(kPortal)));
    EXPECT_FALSE(platform::desktopPortalRuns());
}

TEST(DesktopPortal, WithoutASessionBusThereIsNone) {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    EXPECT_FALSE(platform::desktopPortalRuns());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

} // namespace
