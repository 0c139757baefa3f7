// Every pairing of a text or glyph colour with the ground it is drawn on reads in light and dark:
// 4.5:1 for text, 3:1 for large text and glyphs. Grounds are laid as the window lays them, each
// translucent layer over the opaque window colour; disabled text is exempt, as the standard
// palette's is.
#include "presentation/theme/app_theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace quillmarsh;

namespace {

using Token = QColor ThemeData::*;

enum class Size { text, largeOrGlyph };

// One layer of a ground: a token, its own alpha scaled by `alpha` (a tint drawn at a share).
struct Layer {
    Token token;
    double alpha = 1.0;
};

struct Pairing {
    const char *where;
    Token foreground;
    std::vector<Layer> ground;
    Size size;
};

const std::vector<Pairing> &pairings() {
    static const std::vector<Pairing> table = {
        {"page text", &ThemeData::textPrimary, {{&ThemeData::surface}}, Size::text},
        {"secondary text", &ThemeData::textSecondary, {{&ThemeData::surface}}, Size::text},
        {"card text", &ThemeData::textPrimary, {{&ThemeData::surface}, {&ThemeData::cardBackground}}, Size::text},
        {"secondary card text", &ThemeData::textSecondary, {{&ThemeData::surface}, {&ThemeData::cardBackground}},
         Size::text},
        {"overlay text", &ThemeData::textPrimary, {{&ThemeData::paneOverlayBackground}}, Size::text},
        {"current tab, link, preview", &ThemeData::accentText, {{&ThemeData::surface}}, Size::text},
        {"operator in a condition row", &ThemeData::accentText,
         {{&ThemeData::surface}, {&ThemeData::accentText, 0.06}, {&ThemeData::cardBackground}}, Size::text},
        {"chosen chip or card", &ThemeData::accentText, {{&ThemeData::surface}, {&ThemeData::accentText, 0.14}},
         Size::text},
        {"variable block", &ThemeData::accentText, {{&ThemeData::surface}, {&ThemeData::accentText, 0.12}},
         Size::text},
        {"accent text in an overlay", &ThemeData::accentText, {{&ThemeData::paneOverlayBackground}}, Size::text},
        {"dialog title glyph", &ThemeData::accentText, {{&ThemeData::base}}, Size::largeOrGlyph},
        {"selected navigation item", &ThemeData::selectedItemGlyph, {{&ThemeData::paneBackground}}, Size::text},
        {"navigation item", &ThemeData::unselectedItemGlyph, {{&ThemeData::paneBackground}}, Size::text},
        {"AND badge", &ThemeData::textOnFill, {{&ThemeData::surface}, {&ThemeData::accentText}}, Size::text},
        {"OR badge", &ThemeData::textOnFill, {{&ThemeData::surface}, {&ThemeData::warning}}, Size::text},
        {"current step mark", &ThemeData::textOnFill, {{&ThemeData::surface}, {&ThemeData::accentText}},
         Size::largeOrGlyph},
        {"done step mark", &ThemeData::textOnFill, {{&ThemeData::surface}, {&ThemeData::success}}, Size::largeOrGlyph},
        {"step mark on the ground", &ThemeData::accentText, {{&ThemeData::base}}, Size::largeOrGlyph},
        {"info bar glyph", &ThemeData::accentText, {{&ThemeData::base}, {&ThemeData::accentText, 0.22}},
         Size::largeOrGlyph},
        {"info bar text", &ThemeData::textPrimary, {{&ThemeData::base}, {&ThemeData::accentText, 0.22}}, Size::text},
        {"warning bar text", &ThemeData::textPrimary, {{&ThemeData::base}, {&ThemeData::warning, 0.22}}, Size::text},
        {"danger text", &ThemeData::danger, {{&ThemeData::surface}, {&ThemeData::cardBackground}}, Size::text},
        {"warning text", &ThemeData::warning, {{&ThemeData::surface}}, Size::text},
        {"success text", &ThemeData::success, {{&ThemeData::surface}}, Size::text},
    };
    return table;
}

QColor over(const QColor &top, double alpha, const QColor &beneath) {
    const double a = top.alphaF() * alpha;
    return QColor::fromRgbF(float(top.redF() * a + beneath.redF() * (1 - a)),
                            float(top.greenF() * a + beneath.greenF() * (1 - a)),
                            float(top.blueF() * a + beneath.blueF() * (1 - a)));
}

QColor groundOf(const ThemeData &theme, const std::vector<Layer> &layers) {
    QColor ground = theme.base;
    for (const Layer &layer : layers) {
        ground = over(theme.*layer.token, layer.alpha, ground);
    }
    return ground;
}

double luminance(const QColor &color) {
    const auto linear = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double contrast(const QColor &a, const QColor &b) {
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

TEST(ThemeContrast, EveryDeclaredPairingReadsInBothBrightnesses) {
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        const ThemeData theme = AppTheme::buildTheme(brightness);
        for (const Pairing &pairing : pairings()) {
            const QColor ground = groundOf(theme, pairing.ground);
            const QColor foreground = over(theme.*pairing.foreground, 1.0, ground);
            const double needed = pairing.size == Size::text ? 4.5 : 3.0;
            EXPECT_GE(contrast(foreground, ground), needed)
                << pairing.where << (brightness == Brightness::dark ? " (dark): " : " (light): ")
                << foreground.name().toStdString() << " on " << ground.name().toStdString();
        }
    }
}

} // namespace
