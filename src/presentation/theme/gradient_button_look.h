#pragma once

#include "presentation/theme/theme_data.h"

#include <Qt>

namespace quillmarsh {

// How the primary button paints in one state. A filled enabled button has a left-to-right
// gradient; every other look has a flat background (transparent where none is painted).
struct GradientButtonLook {
    bool hasGradient = false;
    QColor gradientStart;
    QColor gradientEnd;
    QColor background;
    QColor border;
    int borderWidth = 0;
    QColor text;
    Qt::CursorShape cursor = Qt::ArrowCursor;
};

GradientButtonLook gradientButtonLook(const ThemeData &theme, bool outlined, bool danger, bool enabled);

} // namespace quillmarsh
