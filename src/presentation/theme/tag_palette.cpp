/*
 * Looks up tag colours by name in a fixed table that holds one shade per brightness. "accent" is
 * not in the table because its colour comes from the theme. tagPalette builds on tagNames and
 * tagColor, so a hue added to the table appears in all three.
 */
#include "presentation/theme/tag_palette.h"

#include <array>

namespace quillmarsh {

namespace {

// Colours are 0xAARRGGBB; the leading FF makes them opaque.
struct TagHue {
    const char *name;
    QRgb light;
    QRgb dark;
};

// The pages' named hues (blue, orange, ...) in the shade that reads on each ground.
constexpr std::array<TagHue, 8> kHues = {{
    {"blue", 0xFF005A9E, 0xFF78BEF8},
    {"orange", 0xFF963C00, 0xFFF7A35C},
    {"teal", 0xFF006464, 0xFF45CCCC},
    {"purple", 0xFF68479C, 0xFFC4AEEA},
    {"grey", 0xFF5C5C5C, 0xFFD0D0D0},
    {"darkGrey", 0xFF3F3F3F, 0xFFB8B8B8},
    {"red", 0xFFA4262C, 0xFFFFA0AA},
    {"green", 0xFF0A650A, 0xFF7AD06E},
}};

} // namespace

QColor tagColor(const QString &name, const ThemeData &theme) {
    for (const TagHue &hue : kHues) {
        if (name == QLatin1String(hue.name)) {
            return QColor::fromRgba(theme.brightness == Brightness::dark ? hue.dark : hue.light);
        }
    }
    // Reached by "accent" and equally by a name the table does not know.
    return theme.accentText;
}

QStringList tagNames() {
    QStringList names{QStringLiteral("accent")};
    for (const TagHue &hue : kHues) {
        names.append(QString::fromLatin1(hue.name));
    }
    return names;
}

QVariantMap tagPalette(const ThemeData &theme) {
    QVariantMap palette;
    for (const QString &name : tagNames()) {
        // The map sorts by key, so the fixed order is found only in tagNames().
        palette.insert(name, tagColor(name, theme));
    }
    return palette;
}

} // namespace quillmarsh
