#pragma once

#include <QString>

#include <optional>

namespace quillmarsh::platform {

// The user's region as the operating system names it: on Linux the territory of the system
// locale as a two-letter code ("CN", "US"); on Windows the "Name" of the user's geographic
// setting. Nothing when none is set (the C locale, a missing registry value).
std::optional<QString> osRegionName();

// The territory code of a locale name such as "zh_TW" or "en_US.UTF-8"; nothing for a locale
// without a territory (such as "C").
std::optional<QString> territoryCodeOfLocale(const QString &localeName);

} // namespace quillmarsh::platform
