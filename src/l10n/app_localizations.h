#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class QObject;

namespace quillmarsh {

class TextTables;

// Named placeholder values in the order they are applied.
using TextArguments = QList<QPair<QString, QString>>;

// Every visible text by key, in the table of one language ("zh" or "en"; of a locale only the
// language counts). A missing key shows as the key itself; each argument in turn replaces every
// "{name}" of the text by plain substitution, so a value holding a later argument's "{name}" is
// replaced again, a placeholder without an argument stays and an extra argument is ignored.
// The same argument also settles each "{name|one|other}" of the text, the word for a count: "one"
// when its value is 1, else "other" (the English singulars of a few counts).
class AppLocalizations {
public:
    explicit AppLocalizations(QString languageCode, const TextTables *tables = nullptr);

    QString translate(const QString &key, const TextArguments &arguments = {}) const;
    QString t(const QString &key, const TextArguments &arguments = {}) const { return translate(key, arguments); }

    const QString &languageCode() const { return languageCode_; }

    // The localisation the interface root provides where the object lives (its QML engine),
    // or nothing for an object outside the interface.
    static std::optional<AppLocalizations> of(const QObject *context);

private:
    QString languageCode_;
    const TextTables *tables_;
};

// The shorthand every screen uses: the interface's localisation, or Chinese where there is none.
struct AppLocalizationsExtension {
    static AppLocalizations l10n(const QObject *context);
    static QString t(const QObject *context, const QString &key, const TextArguments &arguments = {});
};

} // namespace quillmarsh
