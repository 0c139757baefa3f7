/*
 * Loads every text once, in the constructor, and afterwards only hands out pointers to the tables.
 * Each file is split by language into the two maps.
 */
#include "l10n/text_tables.h"

#include "core/app_logger.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillmarsh {

namespace {
const QString kResourceFolder = QStringLiteral(":/l10n");
} // namespace

const TextTables &TextTables::instance() {
    static const TextTables tables(kResourceFolder);
    return tables;
}

TextTables::TextTables(const QString &folder) {
    const QDir dir(folder);
    // Sorted by name, so which file wins for a repeated key does not depend on the folder's
    // listing order.
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        readFile(dir.filePath(name));
    }
}

QStringList TextTables::languageCodes() {
    return {QStringLiteral("zh"), QStringLiteral("en")};
}

void TextTables::readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        AppLogger::debug("TextTables", "cannot read " + path);
        return;
    }
    // Text that is not valid JSON gives an empty object, so such a file adds nothing.
    const QJsonObject entries = QJsonDocument::fromJson(file.readAll()).object();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        const QJsonObject texts = entry.value().toObject();
        for (const QString &language : languageCodes()) {
            QHash<QString, QString> &table = tables_[language];
            // Checked per language: if one file gives a key only "zh" and a later one gives both,
            // "zh" keeps the first text and "en" comes from the second.
            if (texts.contains(language) && !table.contains(entry.key())) {
                table.insert(entry.key(), texts.value(language).toString());
            }
        }
    }
}

const QHash<QString, QString> *TextTables::table(const QString &languageCode) const {
    const auto found = tables_.constFind(languageCode);
    // The pointer refers into this object and is valid only while it lives.
    return found == tables_.constEnd() ? nullptr : &found.value();
}

} // namespace quillmarsh
