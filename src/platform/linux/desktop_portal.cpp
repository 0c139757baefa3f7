/*
 * Tells whether the desktop portal's bus name has an owner right now, over a private connection
 * opened for this one question.
 */
#include "platform/desktop_portal.h"

#include <dbus/dbus.h>

namespace quillmarsh::platform {

bool desktopPortalRuns() {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection *bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (bus == nullptr) {
        dbus_error_free(&error);
        return false;
    }
    const bool owned = dbus_bus_name_has_owner(bus, "org.freedesktop.portal.Desktop", &error);
    dbus_error_free(&error);
    // A private connection has to be closed before its last reference is dropped.
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return owned;
}

} // namespace quillmarsh::platform
