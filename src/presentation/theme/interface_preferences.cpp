/*
 * Converts interface preferences between their typed values and the texts they are stored or shown
 * as. Each mode has one function that writes its text, and reading goes through the same function:
 * modeWithText compares its result for every listed mode, so the two directions cannot drift
 * apart. Column widths are an ordered list of pairs rather than a map, which keeps the order of
 * the columns.
 */
#include "presentation/theme/interface_preferences.h"

#include <QLocale>
#include <QStringList>

#include <array>

namespace quillmarsh {

namespace {

// Reading finds only the modes listed in these arrays: one left out could be written but not read
// back.
constexpr std::array kThemeModes = {ThemeMode::system, ThemeMode::light, ThemeMode::dark};
constexpr std::array kPaneModes = {PaneDisplayMode::top, PaneDisplayMode::expanded, PaneDisplayMode::compact,
                                   PaneDisplayMode::minimal, PaneDisplayMode::automatic};
constexpr double kUnreadableWidth = 100.0;

// The first mode whose text, as textOf writes it, equals the given one.
template <typename Mode, std::size_t count>
std::optional<Mode> modeWithText(const std::array<Mode, count> &modes, QString (*textOf)(Mode), const QString &text) {
    for (Mode mode : modes) {
        if (textOf(mode) == text) {
            return mode;
        }
    }
    return std::nullopt;
}

} // namespace

QString AppLocale::text() const {
    // Without a country there is no trailing "_", so parse() gives back the same value for "en" as
    // for "zh_CN".
    return country.isEmpty() ? language : language + "_" + country;
}

AppLocale AppLocale::parse(const QString &text) {
    const QStringList pieces = text.split('_');
    // value() gives an empty string for a missing piece where [] would be out of range: "en"
    // becomes language "en" with an empty country.
    return AppLocale{pieces.value(0), pieces.value(1)};
}

QString themeModeName(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}

std::optional<ThemeMode> themeModeFromName(const QString &name) {
    return modeWithText(kThemeModes, themeModeName, name);
}

QString themeModeStoredForm(ThemeMode mode) {
    return "ThemeMode." + themeModeName(mode);
}

ThemeMode themeModeFromStoredForm(const QString &text) {
    // The match is exact and includes the prefix, so the short name "dark" gives system here while
    // "ThemeMode.dark" gives dark.
    return modeWithText(kThemeModes, themeModeStoredForm, text).value_or(ThemeMode::system);
}

QString paneDisplayModeName(PaneDisplayMode mode) {
    switch (mode) {
    case PaneDisplayMode::top:
        return QStringLiteral("top");
    case PaneDisplayMode::compact:
        return QStringLiteral("compact");
    case PaneDisplayMode::minimal:
        return QStringLiteral("minimal");
    case PaneDisplayMode::automatic:
        return QStringLiteral("auto");
    case PaneDisplayMode::expanded:
        break;
    }
    return QStringLiteral("expanded");
}

std::optional<PaneDisplayMode> paneDisplayModeFromName(const QString &name) {
    return modeWithText(kPaneModes, paneDisplayModeName, name);
}

ColumnWidths defaultColumnWidths() {
    return {{"time", 90.0}, {"rule", 130.0}, {"file", 140.0}, {"change", 0.0}, {"action", 80.0}, {"manage", 70.0}};
}

QString columnWidthStoredForm(const QString &name, double width) {
    // Format 'f' never uses an exponent, so a missing point means a whole number: 90 becomes "90"
    // and then "90.0", while 132.5 stays "132.5".
    QString number = QString::number(width, 'f', QLocale::FloatingPointShortest);
    if (!number.contains('.')) {
        number += QStringLiteral(".0");
    }
    return name + ":" + number;
}

std::optional<QPair<QString, double>> columnWidthFromStoredForm(const QString &text) {
    const QStringList pieces = text.split(':');
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    bool ok = false;
    const double width = pieces[1].trimmed().toDouble(&ok);
    // Only the width is trimmed, the name is kept as it stands: "time: 95" gives 95, "time:abc"
    // gives 100.
    return QPair<QString, double>(pieces[0], ok ? width : kUnreadableWidth);
}

void setColumnWidth(ColumnWidths &widths, const QString &name, double width) {
    for (auto &entry : widths) {
        if (entry.first == name) {
            // Changed in place, so a known column keeps its position.
            entry.second = width;
            return;
        }
    }
    widths.append({name, width});
}

} // namespace quillmarsh
