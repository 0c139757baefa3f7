#pragma once

#include "presentation/theme/theme_data.h"

namespace quillmarsh {

// The two text styles that pages share.
class AppThemeConfig {
public:
    // The caption style at 12 pixels, its colour (when it has one) at 60 % opacity.
    static TextStyle captionStyle(const ThemeData &theme);
    // The body style at 14 pixels.
    static TextStyle bodyStyle(const ThemeData &theme);
};

} // namespace quillmarsh
