#pragma once

namespace quillmarsh::platform {

// Whether the desktop portal ("org.freedesktop.portal.Desktop") has an owner on the session bus.
// Asked over a connection of its own, so it may be called before any application object exists;
// false without a session bus.
bool desktopPortalRuns();

} // namespace quillmarsh::platform
