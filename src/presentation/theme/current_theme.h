/*
 * Declares the bridge between the program's theme data and QML. The object holds one ThemeData,
 * and the accessors are thin views of its fields, except for a few that build a map or derive a
 * colour. All the properties share the signal changed(), so one emission makes QML read them
 * afresh. The mode and the brightness come from two referenced objects, whose changes arrive in
 * follow(). C++ code gets the shared object from instance(), and create() gives the same one to
 * QML.
 */
#pragma once

#include "presentation/theme/interface_preferences.h"
#include "presentation/theme/theme_data.h"

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Declarations suffice, since create() takes both engines as pointers.
class QQmlEngine;
class QJSEngine;

namespace quillmarsh {

// Held by reference only, so the full types are needed just in the source file.
class SystemBrightness;
class ThemeManager;

// The theme the interface paints with right now, as the QML singleton Theme: light or dark
// from the theme mode of the interface preferences, and in "system" from the desktop's
// brightness. Colours and text styles reach QML only through it; it emits changed() when the
// brightness flips, and every binding on it follows without anything being rebuilt.
class CurrentTheme : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(int selectedItemWeight READ selectedItemWeight NOTIFY changed)
    Q_PROPERTY(int unselectedItemWeight READ unselectedItemWeight NOTIFY changed)
    Q_PROPERTY(QColor captionColor READ captionColor NOTIFY changed)
    Q_PROPERTY(QColor bodyColor READ bodyColor NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor accentText READ accentText NOTIFY changed)
    Q_PROPERTY(QColor textOnFill READ textOnFill NOTIFY changed)
    Q_PROPERTY(QColor accentDark READ accentDark NOTIFY changed)
    Q_PROPERTY(QColor accentDarker READ accentDarker NOTIFY changed)
    Q_PROPERTY(QColor accentDarkest READ accentDarkest NOTIFY changed)
    Q_PROPERTY(QColor accentLight READ accentLight NOTIFY changed)
    Q_PROPERTY(QColor accentLighter READ accentLighter NOTIFY changed)
    Q_PROPERTY(QColor accentLightest READ accentLightest NOTIFY changed)
    Q_PROPERTY(QColor base READ base NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY changed)
    Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY changed)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY changed)
    Q_PROPERTY(QColor textDisabled READ textDisabled NOTIFY changed)
    Q_PROPERTY(QColor divider READ divider NOTIFY changed)
    Q_PROPERTY(QColor subtleFill READ subtleFill NOTIFY changed)
    Q_PROPERTY(QColor cardBackground READ cardBackground NOTIFY changed)
    Q_PROPERTY(QColor cardBorder READ cardBorder NOTIFY changed)
    Q_PROPERTY(QColor danger READ danger NOTIFY changed)
    Q_PROPERTY(QColor success READ success NOTIFY changed)
    Q_PROPERTY(QColor warning READ warning NOTIFY changed)
    Q_PROPERTY(QColor badge READ badge NOTIFY changed)
    Q_PROPERTY(QColor titleBarBackground READ titleBarBackground NOTIFY changed)
    Q_PROPERTY(QColor paneBackground READ paneBackground NOTIFY changed)
    Q_PROPERTY(QColor paneOverlayBackground READ paneOverlayBackground NOTIFY changed)
    Q_PROPERTY(QColor selectedItemColor READ selectedItemColor NOTIFY changed)
    Q_PROPERTY(QColor unselectedItemColor READ unselectedItemColor NOTIFY changed)
    Q_PROPERTY(QColor selectedItemGlyph READ selectedItemGlyph NOTIFY changed)
    Q_PROPERTY(QColor unselectedItemGlyph READ unselectedItemGlyph NOTIFY changed)
    // The tag colours by name (tag_palette.h).
    Q_PROPERTY(QVariantMap tags READ tags NOTIFY changed)
    // The primary button's looks: buttonLooks[filled|outlined][normal|danger][enabled|disabled],
    // each with "gradientStart", "gradientEnd", "hasGradient", "background", "border",
    // "borderWidth", "text" and "cursor" (a Qt.CursorShape). Properties rather than calls, so
    // that a binding on them follows a switch of the theme.
    Q_PROPERTY(QVariantMap buttonLooks READ buttonLooks NOTIFY changed)
    // By message severity ("info", "success", "warning", "error"): its colour, and the faint
    // background of a bar of that severity.
    Q_PROPERTY(QVariantMap severityColors READ severityColors NOTIFY changed)
    Q_PROPERTY(QVariantMap severityBackgrounds READ severityBackgrounds NOTIFY changed)
    Q_PROPERTY(double captionSize READ captionSize NOTIFY changed)
    Q_PROPERTY(double bodySize READ bodySize NOTIFY changed)
    Q_PROPERTY(double bodyLargeSize READ bodyLargeSize NOTIFY changed)
    Q_PROPERTY(double subtitleSize READ subtitleSize NOTIFY changed)
    Q_PROPERTY(double titleSize READ titleSize NOTIFY changed)
    Q_PROPERTY(double titleLargeSize READ titleLargeSize NOTIFY changed)
    Q_PROPERTY(double displaySize READ displaySize NOTIFY changed)

public:
    // Takes its two sources as arguments, so an instance can also be built around others than the
    // shared ones. Both must outlive it, and with no default constructor QML has to go through
    // create().
    CurrentTheme(ThemeManager &preferences, SystemBrightness &system, QObject *parent = nullptr);

    // Built at the first call, which also brings the shared ThemeManager and SystemBrightness into
    // being if they aren't there yet.
    static CurrentTheme &instance();
    // The QML engine finds this function by its name and signature when it first needs the
    // singleton, so neither may change.
    static CurrentTheme *create(QQmlEngine *, QJSEngine *engine);

    // The reference stays good, but what it refers to is overwritten when the brightness flips; a
    // caller that keeps colours from it must read them again on changed().
    const ThemeData &data() const { return data_; }

    // Builds the whole nested map at each read, for all looks and not just the one looked up.
    QVariantMap buttonLooks() const;
    QVariantMap severityColors() const;
    // Has the same keys as severityColors(), so one severity name finds both the text colour and
    // the bar behind it.
    QVariantMap severityBackgrounds() const;

    // Tells what is painted, not what was chosen: in mode system on a dark desktop it is true.
    bool dark() const { return data_.brightness == Brightness::dark; }
    // 600 as buildTheme() sets it, against 400 for the unselected item, in both brightnesses.
    int selectedItemWeight() const { return data_.selectedItemText.weight; }
    int unselectedItemWeight() const { return data_.unselectedItemText.weight; }
    // The shared text styles of the pages.
    QColor captionColor() const;
    // Equals textPrimary at present, since buildTheme() gives the body style that colour and
    // bodyStyle() changes only the size.
    QColor bodyColor() const;
    // The accent and its six shades are derived from one constant and don't change with the
    // brightness; accentText does.
    QColor accent() const { return data_.accent.normal; }
    // The normal accent in light, where it equals accent(), and the lighter shade in dark.
    QColor accentText() const { return data_.accentText; }
    // White in light; in dark the dark base colour, for fills that are themselves light.
    QColor textOnFill() const { return data_.textOnFill; }
    QColor accentDark() const { return data_.accent.dark; }
    QColor accentDarker() const { return data_.accent.darker; }
    QColor accentDarkest() const { return data_.accent.darkest; }
    QColor accentLight() const { return data_.accent.light; }
    QColor accentLighter() const { return data_.accent.lighter; }
    QColor accentLightest() const { return data_.accent.lightest; }
    // The opaque form of the tint that surface() shows translucent.
    QColor base() const { return data_.base; }
    QColor surface() const { return data_.surface; }
    // The same colour as surface() and paneBackground(), stored in a field of its own.
    QColor pageBackground() const { return data_.pageBackground; }
    QColor textPrimary() const { return data_.textPrimary; }
    // This and the next five colours have an alpha below full in both brightnesses, so their look
    // depends on what lies beneath.
    QColor textSecondary() const { return data_.textSecondary; }
    QColor textDisabled() const { return data_.textDisabled; }
    QColor divider() const { return data_.divider; }
    QColor subtleFill() const { return data_.subtleFill; }
    QColor cardBackground() const { return data_.cardBackground; }
    QColor cardBorder() const { return data_.cardBorder; }
    // Opaque, like success and warning, which lets severityBackgrounds() derive the faint bars by
    // setting the alpha alone.
    QColor danger() const { return data_.danger; }
    QColor success() const { return data_.success; }
    QColor warning() const { return data_.warning; }
    // Doesn't depend on the brightness.
    QColor badge() const { return data_.badge; }
    QColor titleBarBackground() const { return data_.titleBarBackground; }
    QColor paneBackground() const { return data_.paneBackground; }
    // Opaque, unlike paneBackground(), so what lies under an overlay pane doesn't show through.
    QColor paneOverlayBackground() const { return data_.paneOverlayBackground; }
    // Taken from the item's text style, while the glyph colour has its own field; buildTheme()
    // gives both the same value.
    QColor selectedItemColor() const { return data_.selectedItemText.color; }
    QColor unselectedItemColor() const { return data_.unselectedItemText.color; }
    QColor selectedItemGlyph() const { return data_.selectedItemGlyph; }
    QColor unselectedItemGlyph() const { return data_.unselectedItemGlyph; }
    // Computed by tagPalette() from the current data at each read.
    QVariantMap tags() const;
    // Read from the theme directly, not through AppThemeConfig::captionStyle(), which sets the
    // same 12. The sizes run from 12 to 68 and are equal in light and dark, so a flip re-reads
    // them without changing the layout's text sizes.
    double captionSize() const { return data_.caption.size; }
    double bodySize() const { return data_.body.size; }
    double bodyLargeSize() const { return data_.bodyLarge.size; }
    double subtitleSize() const { return data_.subtitle.size; }
    double titleSize() const { return data_.title.size; }
    double titleLargeSize() const { return data_.titleLarge.size; }
    double displaySize() const { return data_.display.size; }

Q_SIGNALS:
    // Emitted only after data_ holds the new theme, so a slot may read any accessor at once.
    void changed();

private:
    // The common slot of both sources; it does nothing when the resolved brightness stays the
    // same.
    void follow();
    // Resolves the mode to light or dark. The constructor calls it while data_ doesn't exist yet,
    // so it must not read data_.
    Brightness wantedBrightness() const;

    // Neither source is owned here.
    ThemeManager &preferences_;
    SystemBrightness &system_;
    // Must stay declared after the two references: members are initialised in this order, and the
    // first theme is built by asking both of them.
    ThemeData data_;
};

} // namespace quillmarsh
