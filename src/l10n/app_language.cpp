/*
 * Keeps the current language's texts and Qt's translator in step with the preferences. Each change
 * of them runs follow, which picks the code again and signals only when it differs.
 */
#include "l10n/app_language.h"

#include "l10n/language_pick.h"
#include "presentation/theme/theme_manager.h"

#include <QLocale>

namespace quillmarsh {

AppLanguage::AppLanguage(ThemeManager &preferences, QStringList systemLanguages, QObject *parent)
    : QObject(parent), preferences_(preferences), systemLanguages_(std::move(systemLanguages)),
      localizations_(pickLanguageCode(preferences.locale(), systemLanguages_)) {
    qtTexts_.follow(code());
    connect(&preferences_, &ThemeManager::changed, this, &AppLanguage::follow);
}

AppLanguage &AppLanguage::instance() {
    static AppLanguage *const theOne = new AppLanguage(ThemeManager::instance(), QLocale::system().uiLanguages());
    return *theOne;
}

void AppLanguage::follow() {
    const QString wanted = pickLanguageCode(preferences_.locale(), systemLanguages_);
    if (wanted == code()) {
        return;
    }
    // Both are replaced before the signal, because its listeners read the new texts through this
    // object.
    localizations_ = AppLocalizations(wanted);
    qtTexts_.follow(wanted);
    Q_EMIT codeChanged();
}

} // namespace quillmarsh
