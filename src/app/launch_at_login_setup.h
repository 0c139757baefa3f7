#pragma once

#include <QString>

namespace quillmarsh {

class SettingsStore;

// Start-up step "配置开机自启 ...": the first start switches launch at login on and notes it
// under "auto_start_onboarded"; later starts write nothing, even when the user switched it
// off since. Errors reach the caller.
void setUpLaunchAtLogin(SettingsStore &settings, const QString &appName, const QString &executablePath);

} // namespace quillmarsh
