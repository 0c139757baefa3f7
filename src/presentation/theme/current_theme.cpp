/*
 * Keeps one ThemeData in step with the user's theme mode and the desktop's brightness, and turns
 * it into values QML binds to. Both sources signal into follow(), which resolves the wanted
 * brightness, rebuilds the data only when it differs and then emits changed(). The getters here
 * compute their maps and colours from the current data at each call, so nothing derived has to be
 * refreshed.
 */
#include "presentation/theme/current_theme.h"

#include "presentation/platform/system_brightness.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/app_theme_config.h"
#include "presentation/theme/gradient_button_look.h"
#include "presentation/theme/tag_palette.h"
#include "presentation/theme/theme_manager.h"

#include <QJSEngine>

namespace quillmarsh {

CurrentTheme::CurrentTheme(ThemeManager &preferences, SystemBrightness &system, QObject *parent)
    : QObject(parent), preferences_(preferences), system_(system), data_(AppTheme::buildTheme(wantedBrightness())) {
    connect(&preferences_, &ThemeManager::changed, this, &CurrentTheme::follow);
    connect(&system_, &SystemBrightness::changed, this, &CurrentTheme::follow);
}

CurrentTheme &CurrentTheme::instance() {
    // Never deleted, so its destructor doesn't run among those of other static objects at program
    // exit.
    static CurrentTheme *const theOne = new CurrentTheme(ThemeManager::instance(), SystemBrightness::instance());
    return *theOne;
}

CurrentTheme *CurrentTheme::create(QQmlEngine *, QJSEngine *engine) {
    CurrentTheme *theme = &instance();
    // Without this the engine would own the object create() returns and delete it, although
    // instance() keeps handing it out.
    engine->setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

Brightness CurrentTheme::wantedBrightness() const {
    switch (preferences_.themeMode()) {
    case ThemeMode::light:
        return Brightness::light;
    case ThemeMode::dark:
        return Brightness::dark;
    case ThemeMode::system:
        // Leaves only the switch; the desktop's brightness decides below.
        break;
    }
    return system_.isDark() ? Brightness::dark : Brightness::light;
}

void CurrentTheme::follow() {
    const Brightness wanted = wantedBrightness();
    // Going from system on a dark desktop to dark, for example, changes nothing to paint, so no
    // binding is disturbed.
    if (wanted == data_.brightness) {
        return;
    }
    // Replaced before the signal, as bindings read data_ while it is being emitted.
    data_ = AppTheme::buildTheme(wanted);
    Q_EMIT changed();
}

QColor CurrentTheme::captionColor() const {
    return AppThemeConfig::captionStyle(data_).color;
}

QColor CurrentTheme::bodyColor() const {
    return AppThemeConfig::bodyStyle(data_).color;
}

namespace {

QVariantMap lookMap(const GradientButtonLook &look) {
    return {{"hasGradient", look.hasGradient}, {"gradientStart", look.gradientStart},
            {"gradientEnd", look.gradientEnd},  {"background", look.background},
            {"border", look.border},            {"borderWidth", look.borderWidth},
            {"text", look.text},                {"cursor", int(look.cursor)}};
}

} // namespace

QVariantMap CurrentTheme::buttonLooks() const {
    QVariantMap looks;
    // Two styles, two tones and two states make eight looks;
    // looks["outlined"]["danger"]["disabled"] is one of them.
    for (const bool outlined : {false, true}) {
        QVariantMap byTone;
        for (const bool danger : {false, true}) {
            byTone.insert(danger ? "danger" : "normal",
                          QVariantMap{{"enabled", lookMap(gradientButtonLook(data_, outlined, danger, true))},
                                      {"disabled", lookMap(gradientButtonLook(data_, outlined, danger, false))}});
        }
        looks.insert(outlined ? "outlined" : "filled", byTone);
    }
    return looks;
}

QVariantMap CurrentTheme::tags() const {
    return tagPalette(data_);
}

namespace {

QColor severityColor(const ThemeData &theme, const QString &severity) {
    if (severity == QLatin1String("success")) {
        return theme.success;
    }
    if (severity == QLatin1String("warning")) {
        return theme.warning;
    }
    if (severity == QLatin1String("error")) {
        return theme.danger;
    }
    // "info" ends here, as does a name not tested above.
    return theme.accentText;
}

// The keys of both severity maps. A new entry also needs its branch in severityColor(), or it gets
// the accent text colour.
const QStringList kSeverities{QStringLiteral("info"), QStringLiteral("success"), QStringLiteral("warning"),
                              QStringLiteral("error")};

} // namespace

QVariantMap CurrentTheme::severityColors() const {
    QVariantMap colours;
    for (const QString &severity : kSeverities) {
        colours.insert(severity, severityColor(data_, severity));
    }
    return colours;
}

QVariantMap CurrentTheme::severityBackgrounds() const {
    QVariantMap backgrounds;
    for (const QString &severity : kSeverities) {
        // Only the alpha changes below: success in dark, 0xFF6CCB5F, keeps its red, green and blue
        // and gets 0.22 * 255 = 56 as alpha.
        QColor colour = severityColor(data_, severity);
        // Faint enough in light that the severity's own colour reads on it as a text (4.5:1).
        colour.setAlphaF(data_.brightness == Brightness::dark ? 0.22 : 0.08);
        backgrounds.insert(severity, colour);
    }
    return backgrounds;
}

} // namespace quillmarsh
