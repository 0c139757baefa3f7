/*
 * Checks the colours, text styles and button looks derived from a theme, mostly against fixed
 * values. The tests build a ThemeData for a brightness and read its fields or hand it on to
 * AppThemeConfig or gradientButtonLook; the one on accent shades works from the accent constant
 * alone. Two helpers near the end turn a pair of colours into a contrast ratio, so the last test
 * can judge legibility by a number.
 */
#include "presentation/theme/app_theme.h"
#include "presentation/theme/app_theme_config.h"
#include "presentation/theme/gradient_button_look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quillmarsh;

namespace {

// Compares at eight bits a channel in the form 0xAARRGGBB. QColor's own == also looks at the
// colour spec and at 16-bit components, so colours that look alike can differ there.
QRgb rgba(const QColor &color) {
    return color.rgba();
}

TEST(AppTheme, SurfacesAndNavigationColoursForEachBrightness) {
    const ThemeData dark = AppTheme::buildTheme(Brightness::dark);
    const ThemeData light = AppTheme::buildTheme(Brightness::light);

    EXPECT_EQ(rgba(dark.accent.normal), 0xFF0033EEu);
    EXPECT_EQ(dark.surface.rgb(), QColor(0x18, 0x1C, 0x24).rgb());
    // rgb() leaves alpha out, so tint and translucency are checked apart: 128 of 255 is about 0.5,
    // and 77 in the light theme about 0.3.
    EXPECT_EQ(dark.surface.alpha(), 128);
    EXPECT_EQ(light.surface.rgb(), QColor(0xF3, 0xF5, 0xF9).rgb());
    EXPECT_EQ(light.surface.alpha(), 77);
    // No acrylic here: the translucent surface lies on an opaque base of the same tint.
    EXPECT_EQ(dark.base.alpha(), 255);
    EXPECT_EQ(dark.base.rgb(), dark.surface.rgb());
    EXPECT_EQ(dark.pageBackground, dark.surface);
    EXPECT_EQ(dark.paneBackground, dark.surface);

    EXPECT_EQ(rgba(dark.paneOverlayBackground), 0xFF252525u);
    EXPECT_EQ(rgba(light.paneOverlayBackground), 0xFFFFFFFFu);
    EXPECT_EQ(rgba(dark.unselectedItemGlyph), 0xFFE0E0E0u);
    EXPECT_EQ(rgba(light.unselectedItemGlyph), 0xFF1D1D1Du);
    EXPECT_EQ(rgba(light.unselectedItemText.color), 0xFF1D1D1Du);
    EXPECT_EQ(light.unselectedItemText.weight, 400);
    EXPECT_EQ(light.selectedItemText.weight, 600);
    EXPECT_EQ(light.selectedItemText.color, light.accent.normal);
    EXPECT_EQ(light.selectedItemGlyph, light.accent.normal);
    EXPECT_EQ(dark.selectedItemText.color, dark.accent.lighter) << "the accent's shade that reads on the dark ground";
    EXPECT_EQ(dark.selectedItemGlyph, dark.accent.lighter);
    EXPECT_EQ(light.selectedItemText.size, light.body.size);
}

TEST(AppTheme, AccentShadesDarkenAndLightenInOrder) {
    const AccentShades shades = AppTheme::accentShades(QColor::fromRgba(AppTheme::kAccent));
    const double lightness[] = {shades.darkest.lightnessF(), shades.darker.lightnessF(), shades.dark.lightnessF(),
                                shades.normal.lightnessF(),  shades.light.lightnessF(),  shades.lighter.lightnessF(),
                                shades.lightest.lightnessF()};
    for (int i = 1; i < 7; ++i) {
        // Strictly less, so two equal neighbours fail as well; the printed i is the lighter one of
        // the pair.
        EXPECT_LT(lightness[i - 1], lightness[i]) << i;
    }
}

TEST(AppThemeConfig, CaptionAt12PixelsAndSixtyPercentBodyAt14) {
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        const ThemeData theme = AppTheme::buildTheme(brightness);
        const TextStyle caption = AppThemeConfig::captionStyle(theme);
        EXPECT_EQ(caption.size, 12);
        EXPECT_EQ(caption.color.rgb(), theme.caption.color.rgb());
        // One step of an eight-bit alpha is about 0.004, so the tolerance allows for rounding to
        // such steps.
        EXPECT_NEAR(caption.color.alphaF(), 0.6, 0.01);
        const TextStyle body = AppThemeConfig::bodyStyle(theme);
        EXPECT_EQ(body.size, 14);
        EXPECT_EQ(body.color, theme.body.color);
    }
}

TEST(GradientButtonLook, EachStateHasThePartsColoursAndCursor) {
    const ThemeData theme = AppTheme::buildTheme(Brightness::light);
    // A 0 colour marks a part the look doesn't have, and the loop doesn't compare it. Disabling an
    // outlined button turns its border to the divider colour but keeps the text colour. The filled
    // disabled button is checked after the loop.
    const struct {
        bool outlined, danger, enabled;
        bool gradient;
        QRgb start, end, border, text;
    } cases[] = {
        {false, false, true, true, 0xFF0062F8, 0xFF0033EE, 0, 0xFFFFFFFF},
        {false, true, true, true, 0xFFDD3333, 0xFFCC0000, 0, 0xFFFFFFFF},
        {true, false, true, false, 0, 0, 0xFF0033EE, 0xFF0033EE},
        {true, true, true, false, 0, 0, 0xFFCC0000, 0xFFCC0000},
        {true, false, false, false, 0, 0, rgba(theme.divider), 0xFF0033EE},
        {true, true, false, false, 0, 0, rgba(theme.divider), 0xFFCC0000},
    };
    for (const auto &c : cases) {
        const GradientButtonLook look = gradientButtonLook(theme, c.outlined, c.danger, c.enabled);
        SCOPED_TRACE(testing::Message() << c.outlined << c.danger << c.enabled);
        EXPECT_EQ(look.hasGradient, c.gradient);
        if (c.gradient) {
            EXPECT_EQ(rgba(look.gradientStart), c.start);
            EXPECT_EQ(rgba(look.gradientEnd), c.end);
            EXPECT_EQ(look.borderWidth, 0);
        } else {
            EXPECT_EQ(look.borderWidth, 1);
            EXPECT_EQ(rgba(look.border), c.border);
        }
        EXPECT_EQ(rgba(look.text), c.text);
        EXPECT_EQ(look.cursor, c.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // Even with danger set, a disabled filled button takes neutral theme colours instead of the
    // red gradient.
    const GradientButtonLook disabled = gradientButtonLook(theme, false, true, false);
    EXPECT_FALSE(disabled.hasGradient);
    EXPECT_EQ(disabled.background, theme.subtleFill);
    EXPECT_EQ(disabled.text, theme.textSecondary);
    EXPECT_EQ(disabled.cursor, Qt::ArrowCursor);
    EXPECT_EQ(gradientButtonLook(theme, true, false, false).background, theme.subtleFill);
}

// Alpha is ignored, so a colour must be opaque or already blended. The weights add up to 1, which
// gives 0 for black and 1 for white.
double relativeLuminance(const QColor &colour) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b) {
    const double lighter = std::max(relativeLuminance(a), relativeLuminance(b));
    const double darker = std::min(relativeLuminance(a), relativeLuminance(b));
    // Adding 0.05 keeps the divisor above zero; the ratio runs from 1 for equal colours to 1.05 /
    // 0.05 = 21 for black on white.
    return (lighter + 0.05) / (darker + 0.05);
}

TEST(GradientButtonLook, OutlinedTextStaysReadableOnTheDarkGround) {
    const ThemeData theme = AppTheme::buildTheme(Brightness::dark);
    for (const bool danger : {false, true}) {
        for (const bool enabled : {false, true}) {
            const GradientButtonLook look = gradientButtonLook(theme, true, danger, enabled);
            SCOPED_TRACE(testing::Message() << danger << enabled);
            // base can stand for the ground without blending, since it is opaque and the first
            // test holds the surface over it to the same tint.
            EXPECT_GE(contrast(look.text, theme.base), 4.5);
        }
    }
}

} // namespace
