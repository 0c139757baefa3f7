#pragma once

#include "presentation/theme/interface_preferences.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quillmarsh {

// The interface language code, "zh" or "en". A chosen language decides when it is one of the
// two; without a choice the first of the system's preferred languages ("zh-CN", "en_US", "en")
// that is Chinese or English decides; otherwise Chinese, the first supported language.
QString pickLanguageCode(const std::optional<AppLocale> &chosen, const QStringList &systemLanguages);

} // namespace quillmarsh
