#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace quillmarsh {

// The two text tables, "zh" and "en", each one flat map from key to text. They are read from
// the resource files under ":/l10n/", one file per area of the interface, each key holding
// both texts side by side: {"key": {"zh": "...", "en": "..."}}.
class TextTables {
public:
    // The tables of the program's resources, read once.
    static const TextTables &instance();

    // Reads every "*.json" file of the folder; a key given twice keeps its first texts.
    explicit TextTables(const QString &folder);

    // The table of a language code, or nullptr for a language without one.
    const QHash<QString, QString> *table(const QString &languageCode) const;
    static QStringList languageCodes();

private:
    void readFile(const QString &path);

    QHash<QString, QHash<QString, QString>> tables_;
};

} // namespace quillmarsh
