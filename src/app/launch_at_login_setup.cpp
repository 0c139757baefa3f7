/*
 * Enables launch at login unless the stored flag reads true; a flag never set counts as false.
 */
#include "app/launch_at_login_setup.h"

#include "data/services/settings_store.h"
#include "platform/launch_at_login.h"

namespace quillmarsh {

namespace {
const QString kOnboardedKey = QStringLiteral("auto_start_onboarded");
}

void setUpLaunchAtLogin(SettingsStore &settings, const QString &appName, const QString &executablePath) {
    const platform::LaunchAtLogin launchAtLogin(appName, executablePath);
    if (settings.getBool(kOnboardedKey).value_or(false)) {
        return;
    }
    launchAtLogin.enable();
    // Written last: if enable() throws, the flag stays unset and the next start tries again.
    settings.setBool(kOnboardedKey, true);
}

} // namespace quillmarsh
