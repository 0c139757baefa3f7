#pragma once

#include <QString>

namespace quillmarsh {

// Whether a Windows version text ("Microsoft Windows [Version 10.0.22631.4317]") names
// Windows 11: the build after the first "10.0." is 22000 or more. A text without it, or with
// a build that is no number, names no Windows 11.
bool isWindows11VersionText(const QString &versionText);

} // namespace quillmarsh
