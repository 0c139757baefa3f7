/*
 * Keeps one dark flag, recomputed when the portal's preference or the application palette changes.
 * Both routes end in reevaluate(), which lets a stated preference override the palette and signals
 * only a real change.
 */
#include "presentation/platform/system_brightness.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace quillmarsh {

namespace {
// Below the middle of the lightness range a window colour counts as dark.
constexpr int kDarkLightnessLimit = 128;
} // namespace

SystemBrightness::SystemBrightness(QObject *parent) : QObject(parent) {
    connect(&portal_, &platform::DesktopColorScheme::preferenceChanged, this, &SystemBrightness::reevaluate);
    if (qApp) {
        qApp->installEventFilter(this);
    }
    // The starting value comes from the palette alone; the portal's preference is first read in
    // reevaluate().
    dark_ = paletteIsDark();
}

SystemBrightness &SystemBrightness::instance() {
    // Never deleted, so it stays usable during static destruction at exit.
    static SystemBrightness *const theOne = new SystemBrightness();
    return *theOne;
}

bool SystemBrightness::eventFilter(QObject *watched, QEvent *event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        reevaluate();
    }
    // The event is only observed and still goes on to its receiver.
    return QObject::eventFilter(watched, event);
}

bool SystemBrightness::paletteIsDark() {
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return false;
    }
    return QGuiApplication::palette().color(QPalette::Window).lightness() < kDarkLightnessLimit;
}

void SystemBrightness::reevaluate() {
    bool dark = paletteIsDark();
    if (const auto preference = portal_.preference()) {
        if (*preference != platform::ColorSchemePreference::noPreference) {
            dark = *preference == platform::ColorSchemePreference::dark;
        }
    }
    if (dark != dark_) {
        dark_ = dark;
        Q_EMIT changed();
    }
}

} // namespace quillmarsh
