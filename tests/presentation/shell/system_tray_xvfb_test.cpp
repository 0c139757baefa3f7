// The tray icon on a virtual X server: without a tray on the desktop, then with Debian's
// trayer as the tray, clicked with real pointer presses.
#include "presentation/shell/system_tray_service.h"
#include "presentation/shell/window_put_away.h"

#include "core/app_logger.h"
#include "platform/gui/window_manager.h"
#include "support/await_task.h"
#include "support/host_process.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QQuickWindow>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

// The image comes from the source tree, so QUILLMARSH_SOURCE_DIR must be set. Tests copy these
// bytes into a temporary folder to make the working-folder candidate exist.
QByteArray productImage() {
    return test::readFile(qEnvironmentVariable("QUILLMARSH_SOURCE_DIR") + QStringLiteral("/assets/images/24.png"));
}

// The executable's folder gives the first two candidates and the working folder the third:
// /opt/q/Quillmarsh yields two paths under /opt/q, /work yields one. The order is the order of
// preference.
TEST(SystemTrayIconPath, CandidatesInOrderJoinedWithSlash) {
    EXPECT_EQ(SystemTrayService::_iconCandidates(QStringLiteral("/opt/q/Quillmarsh"), QStringLiteral("/work")),
              (QStringList{QStringLiteral("/opt/q/data/interface_assets/assets/images/24.png"),
                           QStringLiteral("/opt/q/assets/images/24.png"),
                           QStringLiteral("/work/assets/images/24.png")}));
    // A bare program name has no folder to build candidates from, so it is refused with an
    // exception.
    EXPECT_THROW(SystemTrayService::_iconCandidates(QStringLiteral("Quillmarsh"), QStringLiteral("/work")),
                 std::invalid_argument);
}

TEST(SystemTrayIconPath, TheWorkingFolderServesWhenNothingLiesBesideTheExecutableElseTheFirstOne) {
    const QString before = QDir::currentPath();
    const test::TempFolder folder;
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const QStringList candidates =
        SystemTrayService::_iconCandidates(QCoreApplication::applicationFilePath(), folder.path());
    // No candidate exists yet, and the answer is still a path: the first candidate, not an empty
    // string.
    EXPECT_EQ(SystemTrayService::_getIconPath(), candidates.first());
    folder.write(QStringLiteral("assets/images/24.png"), productImage());
    EXPECT_EQ(SystemTrayService::_getIconPath(), folder.file(QStringLiteral("assets/images/24.png")));
    // The working folder belongs to the whole process; later tests would otherwise start in this
    // test's folder.
    QDir::setCurrent(before);
}

// Each test gets a window with its manager and a working folder that holds the icon. The tray
// process runs only in tests that call startTrayHost(), so the others see a desktop without one.
class SystemTrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        QCoro::waitFor(AppLogger::init());
        window.resize(400, 300);
        manager = std::make_unique<platform::WindowManager>(&window);
        // The icon file of the build, found in the working folder.
        previousFolder = QDir::currentPath();
        folder.write(QStringLiteral("assets/images/24.png"), productImage());
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
    }

    // A trayer left running would still offer its tray to the next test, so it is killed and
    // waited for, up to ten seconds.
    void TearDown() override {
        QDir::setCurrent(previousFolder);
        if (tray.state() != QProcess::NotRunning) {
            tray.kill();
            tray.waitForFinished(10000);
        }
    }

    void startTrayHost() {
        tray.setProgram(QStringLiteral("trayer"));
        tray.setArguments({QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                           QStringLiteral("left"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                           QStringLiteral("--width"), QStringLiteral("200"), QStringLiteral("--height"),
                           QStringLiteral("32")});
        tray.setStandardOutputFile(QProcess::nullDevice());
        tray.setStandardErrorFile(QProcess::nullDevice());
        tray.start();
        ASSERT_TRUE(tray.waitForStarted(10000));
        // A started process has not necessarily claimed the tray yet, so this waits until Qt
        // itself sees one.
        ASSERT_TRUE(test::waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 30000));
    }

    // Takes screen coordinates and the X button number as text: "1" is left, "3" is right. The
    // call blocks until xdotool ends, and a missing or failing xdotool gives a result other than
    // 0.
    static void pressAt(const QPoint &point, const char *button) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                    {QStringLiteral("mousemove"), QString::number(point.x()),
                                     QString::number(point.y()), QStringLiteral("click"),
                                     QString::fromLatin1(button)}),
                  0);
    }

    // Where the icon shows once the tray has laid it out: the same place for twenty looks.
    static QRect settledGeometry(const SystemTrayService &service) {
        QRect last;
        int unchanged = 0;
        test::waitUntil([&] {
            const QRect now = service.geometry();
            // A move or an empty rectangle sets the count back to 0. The first look never counts,
            // because last is still empty then, so at least 21 looks are needed.
            unchanged = now == last && !now.isEmpty() ? unchanged + 1 : 0;
            last = now;
            return unchanged >= 20;
        });
        return last;
    }

    static QString logText() {
        return QString::fromUtf8(test::readFile(AppLogger::instance()->currentLogFile()));
    }

    // Declared before manager, which holds its address: members are destroyed in reverse order, so
    // the window outlives the manager.
    QQuickWindow window;
    std::unique_ptr<platform::WindowManager> manager;
    test::TempFolder folder;
    QString previousFolder;
    QProcess tray;
};

// Relies on the display having no tray, hence no startTrayHost() here. init() must report the
// failure in the log and not throw.
TEST_F(SystemTrayTest, WithoutATrayTheFailureIsLoggedAndTheWindowStays) {
    manager->show();
    SystemTrayService service;
    service.init();
    EXPECT_FALSE(service.isShown());
    EXPECT_TRUE(logText().contains(QStringLiteral("系统托盘初始化失败: ")));
    EXPECT_TRUE(logText().contains(QStringLiteral("the desktop has no system tray")));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(SystemTrayTest, TheIconShowsAndALeftOrRightPressBringsTheHiddenWindowBack) {
    startTrayHost();
    SystemTrayService service;
    service.init();
    ASSERT_TRUE(test::waitUntil([&] { return service.isShown(); }, 30000));
    for (const char *button : {"1", "3"}) {
        SCOPED_TRACE(button);
        // Hidden again on each pass, since the previous press brought the window back; otherwise
        // the last check would pass without a press.
        manager->hide();
        ASSERT_TRUE(test::waitUntil([&] { return !window.isVisible(); }));
        pressAt(settledGeometry(service).center(), button);
        EXPECT_TRUE(test::waitUntil([&] { return window.isVisible(); }, 30000));
    }
}

// A close request of the desktop (Alt+F4, the taskbar) while prevent-close is on, as the program
// runs: with a tray on the desktop it hides the window into it; never closed.
TEST_F(SystemTrayTest, ACloseRequestHidesTheWindowIntoTheTray) {
    startTrayHost();
    manager->setPreventClose(true);
    WindowPutAway::onCloseRequests(*manager);
    manager->show();
    ASSERT_TRUE(test::waitUntil([&] { return window.isVisible(); }));
    window.close();
    EXPECT_TRUE(test::waitUntil([&] { return !window.isVisible(); }));
    // Being invisible is not enough: the window must have gone into the tray and not have been
    // minimised.
    EXPECT_FALSE(window.windowStates().testFlag(Qt::WindowMinimized));
}

} // namespace
