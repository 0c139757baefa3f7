// The sign-in pages on a real window: the terms gate of the WeChat button, the exit button, and
// the close of the WeChat page.
#include "presentation/support/surface_host.h"
#include "presentation/ui_module.h"

#include "support/host_process.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace {

class LoginPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.load(QUrl(QString::fromLatin1(kInterfaceRoot) + "sign_in/LoginPage.qml")))
            << host.warnings().join('\n').toStdString();
    }

    void clickAt(QQuickItem *item) {
        ASSERT_NE(item, nullptr);
        host.click(item);
    }

    SurfaceHost host{QSize(1000, 700)};
};

TEST_F(LoginPageTest, TheButtonIsInvisibleAndInertUntilTheTermsAreTicked) {
    QObject *page = host.view().rootObject();
    QSignalSpy requested(page, SIGNAL(wechatRequested()));
    QQuickItem *button = host.find("loginWechatButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->opacity(), 0.0);
    clickAt(button);
    QTest::qWait(100);
    EXPECT_EQ(requested.count(), 0);

    clickAt(host.find("loginTermsBox"));
    ASSERT_TRUE(waitUntil([&] { return button->opacity() == 1.0; }));
    clickAt(button);
    EXPECT_TRUE(waitUntil([&] { return requested.count() == 1; }));
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
}

TEST_F(LoginPageTest, ExitAsksTheEngineToQuit) {
    QSignalSpy quit(host.view().engine(), &QQmlEngine::quit);
    clickAt(host.find("loginExit"));
    EXPECT_TRUE(waitUntil([&] { return quit.count() == 1; }));
}

// This desktop has no tray: the WeChat page's close leaves the window on the taskbar, as the
// title bar's close does, rather than hiding it with no way back but a second start.
TEST(WechatLoginPage, CloseOnlyMinimisesTheWindowWithoutATray) {
    SurfaceHost host{QSize(1000, 700)};
    ASSERT_TRUE(host.load(QUrl(QString::fromLatin1(kInterfaceRoot) + "sign_in/WechatLoginPage.qml")))
        << host.warnings().join('\n').toStdString();
    QSignalSpy quit(host.view().engine(), &QQmlEngine::quit);
    ASSERT_TRUE(host.click("wechatClose"));
    EXPECT_TRUE(waitUntil([&] { return host.view().windowStates().testFlag(Qt::WindowMinimized); }));
    EXPECT_TRUE(host.view().isVisible());
    EXPECT_EQ(quit.count(), 0);
}

} // namespace
