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
    static CurrentTheme *const theOne = new CurrentTheme(ThemeManager::instance(), SystemBrightness::instance());
    return *theOne;
}

CurrentTheme *CurrentTheme::create(QQmlEngine *, QJSEngine *engine) {
    CurrentTheme *theme = &instance();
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
        break;
    }
    return system_.isDark() ? Brightness::dark : Brightness::light;
}

void CurrentTheme::follow() {
    const Brightness wanted = wantedBrightness();
    if (wanted == data_.brightness) {
        return;
    }
    data_ = AppTheme::buildTheme(wanted);
    Q_EMIT changed();
}

QColor CurrentTheme::captionColor() const {
    return AppThemeConfig::captionStyle(data_).color;
}

QColor CurrentTheme::bodyColor() const {
    return AppThemeConfig::bodyStyle(data_).color;
}

QVariantMap CurrentTheme::buttonLook(bool outlined, bool danger, bool enabled) const {
    const GradientButtonLook look = gradientButtonLook(data_, outlined, danger, enabled);
    return {{"hasGradient", look.hasGradient}, {"gradientStart", look.gradientStart},
            {"gradientEnd", look.gradientEnd},  {"background", look.background},
            {"border", look.border},            {"borderWidth", look.borderWidth},
            {"text", look.text},                {"cursor", int(look.cursor)}};
}

QVariantMap CurrentTheme::tags() const {
    return tagPalette(data_);
}

} // namespace quillmarsh

namespace quillmarsh {

QColor CurrentTheme::severityColor(const QString &severity) const {
    if (severity == QLatin1String("success")) {
        return data_.success;
    }
    if (severity == QLatin1String("warning")) {
        return data_.warning;
    }
    if (severity == QLatin1String("error")) {
        return data_.danger;
    }
    return data_.accentText;
}

QColor CurrentTheme::severityBackground(const QString &severity) const {
    QColor color = severityColor(severity);
    color.setAlphaF(data_.brightness == Brightness::dark ? 0.22 : 0.12);
    return color;
}

} // namespace quillmarsh
