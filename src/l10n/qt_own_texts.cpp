/*
 * Installs or removes one translator as the language changes, with installed_ recording whether
 * the application holds it.
 */
#include "l10n/qt_own_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace quillmarsh {

QtOwnTexts::~QtOwnTexts() { remove(); }

void QtOwnTexts::follow(const QString &languageCode) {
    // Removed first, so a repeated call never installs the translator twice.
    remove();
    if (languageCode != QLatin1String("zh") || QCoreApplication::instance() == nullptr) {
        return;
    }
    // When loading fails, installed_ stays false and Qt's texts remain English.
    if (translator_.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installed_ = QCoreApplication::installTranslator(&translator_);
    }
}

void QtOwnTexts::remove() {
    if (installed_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::removeTranslator(&translator_);
    }
    installed_ = false;
}

} // namespace quillmarsh
