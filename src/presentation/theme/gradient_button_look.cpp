#include "presentation/theme/gradient_button_look.h"

namespace quillmarsh {

namespace {

const QColor kNormalStart = QColor::fromRgba(0xFF0062F8);
const QColor kNormalEnd = QColor::fromRgba(0xFF0033EE);
// The danger gradient starts a shade deeper than 0xFFFF4444, where white text reads only about
// 3.4:1: 0xFFDD3333 is the lightest of that red on which it reaches 4.5:1.
const QColor kDangerStart = QColor::fromRgba(0xFFDD3333);
const QColor kDangerEnd = QColor::fromRgba(0xFFCC0000);

// The deep blue and red of the light look read poorly on a dark surface: in dark brightness
// the outline and its text take a lighter shade of the same colour.
const QColor kDarkDangerLine = QColor::fromRgba(0xFFFF6B6B);

QColor outlineColour(const ThemeData &theme, bool danger) {
    if (theme.brightness == Brightness::dark) {
        return danger ? kDarkDangerLine : theme.accent.lighter;
    }
    return danger ? kDangerEnd : kNormalEnd;
}

GradientButtonLook outlinedLook(const ThemeData &theme, bool danger, bool enabled) {
    GradientButtonLook look;
    const QColor line = outlineColour(theme, danger);
    look.borderWidth = 1;
    look.text = line;
    look.background = enabled ? QColor(Qt::transparent) : theme.subtleFill;
    look.border = enabled ? line : theme.divider;
    return look;
}

GradientButtonLook filledLook(const ThemeData &theme, bool danger, bool enabled) {
    GradientButtonLook look;
    if (!enabled) {
        look.background = theme.subtleFill;
        look.text = theme.textSecondary;
        return look;
    }
    look.hasGradient = true;
    look.gradientStart = danger ? kDangerStart : kNormalStart;
    look.gradientEnd = danger ? kDangerEnd : kNormalEnd;
    look.background = QColor(Qt::transparent);
    look.text = QColor(Qt::white);
    return look;
}

} // namespace

GradientButtonLook gradientButtonLook(const ThemeData &theme, bool outlined, bool danger, bool enabled) {
    GradientButtonLook look = outlined ? outlinedLook(theme, danger, enabled) : filledLook(theme, danger, enabled);
    look.cursor = enabled ? Qt::PointingHandCursor : Qt::ArrowCursor;
    return look;
}

} // namespace quillmarsh
