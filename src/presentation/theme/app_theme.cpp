/*
 * Computes a complete ThemeData from nothing but a brightness. buildTheme() sets the accent and
 * its shades first, then the palette, the typography, the surfaces and the navigation colours,
 * with later stages reading fields set by earlier ones. The helpers split this into fixed tables
 * (setTypography, setStandardPalette) and small colour conversions.
 */
#include "presentation/theme/app_theme.h"

#include <algorithm>

namespace quillmarsh {

namespace {

// Shifts the lightness in HSL space by the given share of the full range.
QColor shiftedLightness(const QColor &color, double amount) {
    // Hue, saturation and alpha stay. The accent 0xFF0033EE has a lightness of (0 + 238) / 2 / 255
    // = 0.47, so +0.30 gives 0.77 and -0.38 gives 0.09.
    const QColor hsl = color.toHsl();
    // fromHslF() answers values outside 0 to 1 with an invalid colour, so 0.9 + 0.15 has to stop
    // at 1.0.
    const double lightness = std::clamp(hsl.lightnessF() + amount, 0.0, 1.0);
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness, hsl.alphaF()).toRgb();
}

QColor withAlpha(QRgb rgb, int alpha) {
    // fromRgb() ignores the alpha byte of rgb; the alpha argument alone decides.
    QColor color = QColor::fromRgb(rgb);
    color.setAlpha(alpha);
    return color;
}

TextStyle style(double size, int weight, const QColor &color) {
    return TextStyle{size, weight, color};
}

void setTypography(ThemeData &theme, const QColor &text) {
    theme.caption = style(12, 400, text);
    theme.body = style(14, 400, text);
    theme.bodyStrong = style(14, 600, text);
    theme.bodyLarge = style(18, 400, text);
    theme.subtitle = style(20, 600, text);
    theme.title = style(28, 600, text);
    theme.titleLarge = style(40, 600, text);
    theme.display = style(68, 600, text);
}

void setStandardPalette(ThemeData &theme, bool dark) {
    if (dark) {
        // fromRgba() reads 0xAARRGGBB and keeps the alpha, which the QColor(QRgb) constructor
        // would drop: 0xC5FFFFFF is white at 197 / 255 = 77 %.
        theme.textPrimary = QColor::fromRgba(0xFFFFFFFF);
        theme.textSecondary = QColor::fromRgba(0xC5FFFFFF);
        theme.textDisabled = QColor::fromRgba(0x5DFFFFFF);
        theme.divider = QColor::fromRgba(0x15FFFFFF);
        theme.subtleFill = QColor::fromRgba(0x0FFFFFFF);
        theme.cardBackground = QColor::fromRgba(0x0DFFFFFF);
        theme.cardBorder = QColor::fromRgba(0x19000000);
        theme.danger = QColor::fromRgba(0xFFFF99A4);
        theme.success = QColor::fromRgba(0xFF6CCB5F);
        theme.warning = QColor::fromRgba(0xFFFCE100);
    } else {
        theme.textPrimary = QColor::fromRgba(0xE4000000);
        theme.textSecondary = QColor::fromRgba(0x9E000000);
        theme.textDisabled = QColor::fromRgba(0x5C000000);
        theme.divider = QColor::fromRgba(0x14000000);
        theme.subtleFill = QColor::fromRgba(0x09000000);
        theme.cardBackground = QColor::fromRgba(0xB3FFFFFF);
        theme.cardBorder = QColor::fromRgba(0x0F000000);
        theme.danger = QColor::fromRgba(0xFFC42B1C);
        theme.success = QColor::fromRgba(0xFF0F7B0F);
        theme.warning = QColor::fromRgba(0xFF9D5D00);
    }
}

} // namespace

AccentShades AppTheme::accentShades(const QColor &accent) {
    // Filled by position, from the darkest shade to the lightest.
    return AccentShades{shiftedLightness(accent, -0.38), shiftedLightness(accent, -0.30),
                        shiftedLightness(accent, -0.15), accent,
                        shiftedLightness(accent, 0.15),  shiftedLightness(accent, 0.30),
                        shiftedLightness(accent, 0.38)};
}

ThemeData AppTheme::buildTheme(Brightness brightness) {
    const bool dark = brightness == Brightness::dark;
    ThemeData theme;
    theme.brightness = brightness;
    theme.accent = accentShades(QColor::fromRgba(kAccent));
    theme.accentText = dark ? theme.accent.lighter : theme.accent.normal;
    setStandardPalette(theme, dark);
    // Copies textPrimary into each style, so the palette has to be set before.
    setTypography(theme, theme.textPrimary);
    theme.badge = QColor::fromRgba(0xFFE81123);

    const QRgb tint = dark ? 0xFF181C24 : 0xFFF3F5F9;
    // 0.5 and 0.3 of full opacity, as the window effect's tint.
    theme.surface = withAlpha(tint, dark ? 128 : 77);
    // The same tint without translucency; in dark it is also the text colour on fills.
    theme.base = QColor::fromRgba(tint);
    theme.textOnFill = dark ? theme.base : QColor(Qt::white);
    theme.pageBackground = theme.surface;

    theme.titleBarBackground = QColor::fromRgba(dark ? 0xFF1A1A1A : 0xFFEBEBEB);

    const QColor itemColor = QColor::fromRgba(dark ? 0xFFE0E0E0 : 0xFF1D1D1D);
    theme.paneBackground = theme.surface;
    theme.paneOverlayBackground = QColor::fromRgba(dark ? 0xFF252525 : 0xFFFFFFFF);
    // Relies on the body size and accentText set above; the selected item differs from the others
    // in weight and colour, not in size.
    theme.selectedItemText = style(theme.body.size, 600, theme.accentText);
    theme.unselectedItemText = style(theme.body.size, 400, itemColor);
    theme.selectedItemGlyph = theme.accentText;
    theme.unselectedItemGlyph = itemColor;
    return theme;
}

} // namespace quillmarsh
