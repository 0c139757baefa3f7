#include "platform/os_region.h"

#include <QLocale>

namespace quillmarsh::platform {

namespace {

std::optional<QString> territoryCode(const QLocale &locale) {
    if (locale.language() == QLocale::C || locale.territory() == QLocale::AnyTerritory) {
        return std::nullopt;
    }
    return QLocale::territoryToCode(locale.territory());
}

} // namespace

std::optional<QString> osRegionName() {
    return territoryCodeOfLocale(QLocale::system().name());
}

std::optional<QString> territoryCodeOfLocale(const QString &localeName) {
    // QLocale reads "zh_TW" but not the encoding or modifier of a POSIX locale name.
    const QString name = localeName.section('.', 0, 0).section('@', 0, 0);
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX")) {
        return std::nullopt;
    }
    return territoryCode(QLocale(name));
}

} // namespace quillmarsh::platform
