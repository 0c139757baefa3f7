// The window buttons of the title bar on a real window.
#include "platform/gui/window_manager.h"
#include "presentation/shell/window_put_away.h"
#include "presentation/support/interface_test_environment.h"
#include "presentation/support/surface_host.h"

#include "support/host_process.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillmarsh::test;

namespace {

class CustomTitleBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.load(QUrl::fromLocalFile(sourcePath("tests/presentation/surfaces/TitleBarGallery.qml"))))
            << host.warnings().join('\n').toStdString();
    }

    void click(const QString &objectName) { ASSERT_TRUE(host.click(objectName)) << objectName.toStdString(); }

    SurfaceHost host{QSize(1296, 120)};
};

// This desktop has no tray to hide the window into: close leaves it on the taskbar.
TEST_F(CustomTitleBarTest, CloseOnlyMinimisesTheWindowWithoutATray) {
    QSignalSpy quit(host.view().engine(), &QQmlEngine::quit);
    click("windowClose");
    EXPECT_TRUE(waitUntil([&] { return host.view().windowStates().testFlag(Qt::WindowMinimized); }));
    EXPECT_TRUE(host.view().isVisible());
    EXPECT_EQ(quit.count(), 0);
}

// A close request of the desktop (Alt+F4, the taskbar) goes the same way as the close glyph.
TEST_F(CustomTitleBarTest, ADesktopCloseRequestOnlyMinimisesTheWindowWithoutATray) {
    quillmarsh::platform::WindowManager manager(&host.view());
    manager.setPreventClose(true);
    quillmarsh::WindowPutAway::onCloseRequests(manager);
    host.view().close();
    EXPECT_TRUE(waitUntil([&] { return host.view().windowStates().testFlag(Qt::WindowMinimized); }));
    EXPECT_TRUE(host.view().isVisible());
}

TEST_F(CustomTitleBarTest, PowerAsksTheEngineToQuit) {
    QSignalSpy quit(host.view().engine(), &QQmlEngine::quit);
    click("windowPower");
    EXPECT_TRUE(waitUntil([&] { return quit.count() == 1; }));
    EXPECT_TRUE(host.view().isVisible());
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
}

} // namespace
