#pragma once

#include <QColor>

namespace quillmarsh {

enum class Brightness { light, dark };

// One text style: size in pixels, weight (400 normal, 600 semibold) and colour.
struct TextStyle {
    double size = 14.0;
    int weight = 400;
    QColor color;
};

// The accent colour with its shades, darkest to lightest.
struct AccentShades {
    QColor darkest, darker, dark, normal, light, lighter, lightest;
};

// Everything the pages paint with for one brightness.
struct ThemeData {
    Brightness brightness = Brightness::light;

    AccentShades accent;
    // The accent as a text, a glyph or a thin border on the ground: its lighter shade on the
    // dark ground, where the accent itself reads at about 2:1.
    QColor accentText;
    // Texts and glyphs on a solid fill of accentText, success or warning.
    QColor textOnFill;

    // The window's own opaque ground: Linux has no acrylic, so translucent surfaces lie on it.
    QColor base;
    // The translucent tint of the window effect, on which pages and the pane sit.
    QColor surface;
    QColor pageBackground;

    // The control set's standard palette.
    QColor textPrimary;
    QColor textSecondary;
    QColor textDisabled;
    QColor divider;
    QColor subtleFill;
    QColor cardBackground;
    QColor cardBorder;
    QColor danger;
    QColor success;
    QColor warning;
    // Dots that ask for attention (an unread reply, a skipped update).
    QColor badge;

    // The window's own title bar.
    QColor titleBarBackground;

    // Navigation pane.
    QColor paneBackground;
    QColor paneOverlayBackground;
    TextStyle selectedItemText;
    TextStyle unselectedItemText;
    QColor selectedItemGlyph;
    QColor unselectedItemGlyph;

    // The standard typography: caption 12, body 14, body strong 14 in weight 600, body large 18,
    // subtitle 20, title 28, title large 40, display 68.
    TextStyle caption;
    TextStyle body;
    TextStyle bodyStrong;
    TextStyle bodyLarge;
    TextStyle subtitle;
    TextStyle title;
    TextStyle titleLarge;
    TextStyle display;
};

} // namespace quillmarsh
