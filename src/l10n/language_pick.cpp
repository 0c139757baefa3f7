/*
 * Reduces language tags to a supported code and falls back to Chinese when none fits.
 */
#include "l10n/language_pick.h"

#include <QRegularExpression>

namespace quillmarsh {

namespace {

const QString kChinese = QStringLiteral("zh");
const QString kEnglish = QStringLiteral("en");

std::optional<QString> supported(const QString &language) {
    // The part before the first hyphen or underscore, in lower case: "en_US" gives "en".
    const QString code = language.section(QRegularExpression(QStringLiteral("[-_]")), 0, 0).toLower();
    if (code == kChinese || code == kEnglish) {
        return code;
    }
    return std::nullopt;
}

} // namespace

QString pickLanguageCode(const std::optional<AppLocale> &chosen, const QStringList &systemLanguages) {
    if (chosen) {
        // An unsupported choice goes straight to Chinese; the system's languages are not asked.
        return supported(chosen->language).value_or(kChinese);
    }
    for (const QString &language : systemLanguages) {
        if (const auto code = supported(language)) {
            return *code;
        }
    }
    return kChinese;
}

} // namespace quillmarsh
