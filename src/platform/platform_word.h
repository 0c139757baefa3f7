#pragma once

#include <QtGlobal>

namespace quillmarsh::platform {

// The one word that names this platform in device ids and client headers.
#ifdef Q_OS_WIN
inline constexpr const char *kPlatformWord = "windows";
#else
inline constexpr const char *kPlatformWord = "linux";
#endif

} // namespace quillmarsh::platform
