// The loading screen of a start that waits for a database another program holds locked.
#include "app/store_wait_window.h"
#include "data/services/settings_store.h"
#include "l10n/app_localizations.h"
#include "presentation/support/drawn_contrast.h"
#include "presentation/support/surface_host.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/interface_preferences.h"
#include "support/await_task.h"
#include "support/host_process.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

QQuickWindow *shownWindow() {
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quickWindow = qobject_cast<QQuickWindow *>(window);
        if (quickWindow && quickWindow->isVisible() && !quickWindow->contentItem()->childItems().isEmpty()) {
            return quickWindow;
        }
    }
    return nullptr;
}

QQuickItem *shownScreen() {
    QQuickWindow *window = shownWindow();
    return window ? window->contentItem()->childItems().first() : nullptr;
}

void chooseInSettingsFile(ThemeMode themeMode, const QString &locale) {
    SettingsStore settings;
    settings.setString(QStringLiteral("theme_mode"), themeModeStoredForm(themeMode));
    settings.setString(QStringLiteral("app_locale"), locale);
}

struct Preferences {
    ThemeMode themeMode;
    Brightness brightness;
    QString locale;
    QString language;
};

// The user's language and look are in the settings file, which the database's lock does not hold
// back: the window reads them, whatever the process had read before.
TEST(StoreWaitWindow, SpeaksTheLanguageAndWearsTheLookOfTheSettingsFile) {
    for (const Preferences &chosen : {Preferences{ThemeMode::dark, Brightness::dark, "en", "en"},
                                      Preferences{ThemeMode::light, Brightness::light, "zh_CN", "zh"}}) {
        chooseInSettingsFile(chosen.themeMode, chosen.locale);

        StoreWaitWindow window;
        test::awaitTask(window.show(QSize(800, 450)));
        QQuickItem *screen = shownScreen();
        ASSERT_NE(screen, nullptr);
        auto *busyLine = screen->findChild<QQuickItem *>(QStringLiteral("storeBusyLine"));
        ASSERT_NE(busyLine, nullptr);
        const ThemeData theme = AppTheme::buildTheme(chosen.brightness);
        const auto colour = [](const QVariant &value) {
            return value.value<QColor>().name(QColor::HexArgb).toStdString();
        };
        EXPECT_EQ(busyLine->property("text").toString().toStdString(),
                  AppLocalizations(chosen.language).t(QStringLiteral("storeBusyWaiting")).toStdString());
        EXPECT_EQ(colour(busyLine->property("color")), colour(theme.textSecondary));
        // The window has no ground of its own: the screen lays the opaque base under its page.
        EXPECT_EQ(colour(screen->property("color")), colour(theme.base));
    }
}

// Behind the screen's translucent fill lies only what the screen itself draws, in every look.
TEST(StoreWaitWindow, EveryTextReadsOnTheWindowAsDrawnInEveryLook) {
    for (const test::Look &look : test::allLooks()) {
        SCOPED_TRACE(look.name().toStdString());
        chooseInSettingsFile(look.theme == QLatin1String("dark") ? ThemeMode::dark : ThemeMode::light,
                             look.language);

        StoreWaitWindow window;
        test::awaitTask(window.show(QSize(800, 450)));
        QQuickWindow *shown = shownWindow();
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(test::waitUntil([shown] { return shown->isExposed(); }));
        const QStringList faint = test::textsThatReadPoorly(*shown, shown->grabWindow());
        EXPECT_TRUE(faint.isEmpty()) << faint.join("\n").toStdString();
    }
}

} // namespace
