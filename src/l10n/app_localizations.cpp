/*
 * Turns a key and its arguments into visible text through the table of one language. The static
 * helpers first find the localisation for an object by asking whether its QML engine serves the
 * interface.
 */
#include "l10n/app_localizations.h"

#include "l10n/app_language.h"
#include "l10n/text_lookup.h"
#include "l10n/text_tables.h"

#include <QQmlEngine>
#include <QRegularExpression>

namespace quillmarsh {

namespace {

// "{name|one|other}": the word for a count, "one" when the argument is 1, else "other".
QString withCountWords(QString text, const QString &name, const QString &value) {
    // Spares texts without such a choice the cost of building a regular expression.
    if (!text.contains("{" + name + "|")) {
        return text;
    }
    // With the name n and the text "{n|day|days}", the value "1" leaves "day", while "0" and "2"
    // leave "days". The comparison is textual, so "1.0" also takes the second word.
    const QRegularExpression choice("\\{" + QRegularExpression::escape(name) + "\\|([^|{}]*)\\|([^|{}]*)\\}");
    return text.replace(choice, value == QLatin1String("1") ? QStringLiteral("\\1") : QStringLiteral("\\2"));
}

} // namespace

AppLocalizations::AppLocalizations(QString languageCode, const TextTables *tables)
    : languageCode_(std::move(languageCode)), tables_(tables ? tables : &TextTables::instance()) {}

QString AppLocalizations::translate(const QString &key, const TextArguments &arguments) const {
    const QHash<QString, QString> *table = tables_->table(languageCode_);
    // A language without a table shows its keys, just as a missing key does.
    if (!table) {
        return key;
    }
    const auto found = table->constFind(key);
    if (found == table->constEnd()) {
        return key;
    }
    QString text = found.value();
    for (const auto &[name, value] : arguments) {
        // The brace must follow the name directly, so this leaves "{name|one|other}" whole for the
        // next step.
        text.replace("{" + name + "}", value);
        text = withCountWords(text, name, value);
    }
    return text;
}

std::optional<AppLocalizations> AppLocalizations::of(const QObject *context) {
    if (context && TextLookup::serves(qmlEngine(context))) {
        return AppLanguage::instance().localizations();
    }
    return std::nullopt;
}

AppLocalizations AppLocalizationsExtension::l10n(const QObject *context) {
    return AppLocalizations::of(context).value_or(AppLocalizations(QStringLiteral("zh")));
}

QString AppLocalizationsExtension::t(const QObject *context, const QString &key, const TextArguments &arguments) {
    return l10n(context).translate(key, arguments);
}

} // namespace quillmarsh
