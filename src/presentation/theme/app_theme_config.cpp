/*
 * Derives the pages' two shared text styles from copies of the theme's caption and body styles,
 * leaving the theme itself unchanged.
 */
#include "presentation/theme/app_theme_config.h"

namespace quillmarsh {

TextStyle AppThemeConfig::captionStyle(const ThemeData &theme) {
    TextStyle caption = theme.caption;
    caption.size = 12;
    if (caption.color.isValid()) {
        // Replaces the alpha instead of scaling it: black at 0xE4 also ends at 0.6.
        caption.color.setAlphaF(0.6);
    }
    return caption;
}

TextStyle AppThemeConfig::bodyStyle(const ThemeData &theme) {
    TextStyle body = theme.body;
    body.size = 14;
    return body;
}

} // namespace quillmarsh
