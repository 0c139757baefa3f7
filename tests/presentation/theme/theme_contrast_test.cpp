// Every pairing of a text or glyph colour with the ground it is drawn on reads in light and dark:
// 4.5:1 for text, 3:1 for large text and glyphs. Grounds are laid as the window lays them, each
// translucent layer over the opaque window colour; disabled text is exempt, as the standard
// palette's is. Besides the theme's own colours: the outlined buttons' texts, every tag colour
// on its own tint, on each ground a tag lies on, and the colours of Qt's own file dialog.
#include "presentation/platform/chooser_dialog.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/gradient_button_look.h"
#include "presentation/theme/tag_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace quillmarsh;

namespace {

// A colour of the theme: a token of it (&ThemeData::textPrimary) or a colour made from it.
using Paint = std::function<QColor(const ThemeData &)>;

enum class Size { text, largeOrGlyph };

// One layer of a ground: a colour, its own alpha scaled by `alpha` (a tint drawn at a share).
struct Layer {
    Paint paint;
    double alpha = 1.0;
};

struct Pairing {
    std::string where;
    Paint foreground;
    std::vector<Layer> ground;
    Size size;
};

Paint outlinedButtonText(bool danger) {
    return [danger](const ThemeData &theme) { return gradientButtonLook(theme, true, danger, true).text; };
}

Paint chooser(QPalette::ColorRole role) {
    return [role](const ThemeData &theme) { return ChooserDialog::themedPalette(theme).color(role); };
}

Paint tag(const QString &name) {
    return [name](const ThemeData &theme) { return tagColor(name, theme); };
}

// A tag: its text in its colour on that colour at a tenth (run log, home page) or at 0.12
// (feedback), in a run log row of the faint kind, on a home page or feedback card, and on a
// feedback card under the pointer.
std::vector<Pairing> tagPairings() {
    std::vector<Pairing> pairings;
    for (const QString &name : tagNames()) {
        const std::string where = "tag " + name.toStdString();
        pairings.push_back({where + " in a run log row", tag(name),
                            {{&ThemeData::surface}, {&ThemeData::subtleFill}, {tag(name), 0.10}}, Size::text});
        pairings.push_back({where + " on a home page card", tag(name),
                            {{&ThemeData::surface}, {&ThemeData::cardBackground}, {tag(name), 0.10}}, Size::text});
        pairings.push_back({where + " on a feedback card", tag(name),
                            {{&ThemeData::surface}, {&ThemeData::cardBackground}, {tag(name), 0.12}}, Size::text});
        pairings.push_back({where + " on a hovered feedback card", tag(name),
                            {{&ThemeData::surface}, {&ThemeData::subtleFill}, {tag(name), 0.12}}, Size::text});
    }
    return pairings;
}

std::vector<Pairing> pairings() {
    std::vector<Pairing> table = {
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
        {"note of a skipped action on its dimmed card", &ThemeData::warning,
         {{&ThemeData::surface}, {&ThemeData::subtleFill, 0.6}}, Size::text},
        {"outlined button text on a card", outlinedButtonText(false),
         {{&ThemeData::surface}, {&ThemeData::cardBackground}}, Size::text},
        {"outlined danger button text on a card", outlinedButtonText(true),
         {{&ThemeData::surface}, {&ThemeData::cardBackground}}, Size::text},
        {"file dialog's list", chooser(QPalette::Text), {{chooser(QPalette::Base)}}, Size::text},
        {"file dialog's chosen row", chooser(QPalette::HighlightedText), {{chooser(QPalette::Highlight)}}, Size::text},
    };
    for (Pairing &tagPairing : tagPairings()) {
        table.push_back(std::move(tagPairing));
    }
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
        ground = over(layer.paint(theme), layer.alpha, ground);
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
            const QColor foreground = over(pairing.foreground(theme), 1.0, ground);
            const double needed = pairing.size == Size::text ? 4.5 : 3.0;
            EXPECT_GE(contrast(foreground, ground), needed)
                << pairing.where << (brightness == Brightness::dark ? " (dark): " : " (light): ")
                << foreground.name().toStdString() << " on " << ground.name().toStdString();
        }
    }
}

} // namespace
