#pragma once

#include "presentation/theme/theme_data.h"

namespace quillmarsh {

// The program's light and dark themes: the control set's standard palette and typography with
// the accent 0xFF0033EE, the translucent surface of the window effect and the navigation colours.
class AppTheme {
public:
    static constexpr QRgb kAccent = 0xFF0033EE;

    static ThemeData buildTheme(Brightness brightness);
    // The control set's derivation of an accent's darker and lighter shades.
    static AccentShades accentShades(const QColor &accent);
};

} // namespace quillmarsh
