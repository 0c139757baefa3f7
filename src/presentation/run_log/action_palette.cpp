#include "presentation/run_log/action_palette.h"

#include <array>
#include <utility>

namespace quillmarsh {

namespace {

// Fixed hues readable on both the light and the dark ground.
constexpr std::array<std::pair<const char *, QRgb>, 4> kFixedHues = {{
    {"blue", 0xFF0078D4},
    {"orange", 0xFFF7630C},
    {"teal", 0xFF00A3A3},
    {"purple", 0xFF8764B8},
}};

constexpr QRgb kGrey = 0xFF8A8A8A;

} // namespace

QColor actionColor(const QString &name, const ThemeData &theme) {
    if (name == QLatin1String("red")) {
        return theme.danger;
    }
    if (name == QLatin1String("green")) {
        return theme.success;
    }
    if (name == QLatin1String("grey")) {
        return QColor::fromRgba(kGrey);
    }
    for (const auto &[hue, rgb] : kFixedHues) {
        if (name == QLatin1String(hue)) {
            return QColor::fromRgba(rgb);
        }
    }
    // The accent itself is too dark to read on the dark ground.
    return theme.brightness == Brightness::dark ? theme.accent.lighter : theme.accent.normal;
}

QVariantMap actionPalette(const ThemeData &theme) {
    QVariantMap palette;
    for (const char *name : {"accent", "blue", "orange", "teal", "purple", "grey", "red", "green"}) {
        palette.insert(QString::fromLatin1(name), actionColor(QString::fromLatin1(name), theme));
    }
    return palette;
}

} // namespace quillmarsh
