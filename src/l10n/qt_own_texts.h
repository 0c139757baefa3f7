#pragma once

#include <QString>
#include <QTranslator>

namespace quillmarsh {

// Qt's own texts (the buttons and labels of its dialogs) in the interface language: Qt's
// Simplified Chinese translation is installed while the language is Chinese; English is Qt's own.
class QtOwnTexts {
public:
    QtOwnTexts() = default;
    ~QtOwnTexts();
    QtOwnTexts(const QtOwnTexts &) = delete;
    QtOwnTexts &operator=(const QtOwnTexts &) = delete;

    // "zh" or "en", as the interface language codes read.
    void follow(const QString &languageCode);

private:
    void remove();

    QTranslator translator_;
    bool installed_ = false;
};

} // namespace quillmarsh
