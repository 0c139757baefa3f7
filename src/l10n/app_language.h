#pragma once

#include "l10n/app_localizations.h"
#include "l10n/qt_own_texts.h"

#include <QObject>
#include <QStringList>

namespace quillmarsh {

class ThemeManager;

// The interface language: the one chosen in the interface preferences, else the system's.
// It follows every change of the preferences; QML reads it through the singleton L10n, and Qt's
// own dialogs speak it too.
class AppLanguage : public QObject {
    Q_OBJECT
public:
    AppLanguage(ThemeManager &preferences, QStringList systemLanguages, QObject *parent = nullptr);

    static AppLanguage &instance();

    QString code() const { return localizations_.languageCode(); }
    const AppLocalizations &localizations() const { return localizations_; }

Q_SIGNALS:
    void codeChanged();

private:
    void follow();

    ThemeManager &preferences_;
    QStringList systemLanguages_;
    AppLocalizations localizations_;
    QtOwnTexts qtTexts_;
};

} // namespace quillmarsh
