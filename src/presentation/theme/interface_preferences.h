#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace quillmarsh {

// The kinds of value the interface preferences hold, with their stored forms.

enum class ThemeMode { system, light, dark };
// "auto" is spelt out because it is a word of the language; it is stored as "auto".
enum class PaneDisplayMode { top, expanded, compact, minimal, automatic };

// A chosen interface language: a language code and an optional country.
struct AppLocale {
    QString language;
    QString country;

    bool operator==(const AppLocale &) const = default;
    // "zh_CN", or only "en" without a country.
    QString text() const;
    // The first piece before "_" is the language, the second (when there is one) the country;
    // further pieces are ignored.
    static AppLocale parse(const QString &text);
};

// The run log's column widths in their order.
using ColumnWidths = QList<QPair<QString, double>>;

// "ThemeMode.system", "ThemeMode.light", "ThemeMode.dark".
QString themeModeStoredForm(ThemeMode mode);
// The mode whose stored form equals the text; anything else gives system.
ThemeMode themeModeFromStoredForm(const QString &text);

// Short names, as QML reads and sets the mode: "system", "light", "dark".
QString themeModeName(ThemeMode mode);
std::optional<ThemeMode> themeModeFromName(const QString &name);

// "top", "expanded", "compact", "minimal", "auto".
QString paneDisplayModeName(PaneDisplayMode mode);
std::optional<PaneDisplayMode> paneDisplayModeFromName(const QString &name);

// "time" 90, "rule" 130, "file" 140, "change" 0, "action" 80, "manage" 70.
ColumnWidths defaultColumnWidths();
// The name, ":" and the shortest decimal text that reads back to the width, with ".0" for a
// whole number: "time:90.0".
QString columnWidthStoredForm(const QString &name, double width);
// A text of exactly two pieces around ":" gives its name and width (a width that is no number
// gives 100); any other text gives nothing.
std::optional<QPair<QString, double>> columnWidthFromStoredForm(const QString &text);
// Sets the width of a column, adding the column at the end when it is new.
void setColumnWidth(ColumnWidths &widths, const QString &name, double width);

} // namespace quillmarsh
