// The sign-in gate of the window over the real user view model, the local stand-in of the cloud
// and the private keyring.
#include "l10n/app_language.h"
#include "platform/secure_store.h"
#include "presentation/root_objects.h"
#include "presentation/shell/keyring_wait_notice.h"
#include "presentation/shell/sign_in_gate.h"
#include "presentation/support/surface_host.h"
#include "presentation/support/user_session.h"
#include "presentation/theme/theme_manager.h"
#include "presentation/ui_module.h"
#include "presentation/view_models/user_view_model.h"

#include "services/cloud/crash_markers.h"
#include "support/host_process.h"
#include "support/local_cloud_fixture.h"
#include "support/process_services.h"

#include <QCoroTimer>
#include <QDir>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace quillmarsh;

namespace {

// The system's store behind a keyring that holds every call back until it is released, as one
// does while it asks the user for its password.
class StalledSecureStore : public platform::SecureStoreBackend {
public:
    // Opens the store for good; calls already waiting go on at their next look, within about 20
    // ms.
    void release() { released_ = true; }

    // The key is taken by value, so the coroutine keeps its own copy while it is held back.
    QCoro::Task<std::optional<QString>> read(QString key) override {
        co_await untilReleased();
        co_return co_await system_->read(key);
    }
    QCoro::Task<void> write(QString key, QString value) override {
        co_await untilReleased();
        co_await system_->write(key, value);
    }
    QCoro::Task<void> remove(QString key) override {
        co_await untilReleased();
        co_await system_->remove(key);
    }

private:
    // Looks at the flag every 20 ms. The wait suspends the coroutine instead of blocking the
    // thread, so the event loop runs on and the window can still draw its loading screen.
    QCoro::Task<void> untilReleased() {
        while (!released_) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        }
    }

    bool released_ = false;
    // Held directly: a call through SecureStore would come back to this object once it is the
    // backend in use.
    std::shared_ptr<platform::SecureStoreBackend> system_ = platform::systemSecureStore();
};

// Each test signs in or stays signed out, builds the root view and then watches which page the
// gate lets through. The theme manager and the secure store backend belong to the process, so they
// are set or put back around each test.
class AuthGateTest : public test::LocalCloudFixture {
protected:
    void SetUp() override {
        test::processServices();
        LocalCloudFixture::SetUp();
        // Without this a user kept from an earlier test could open the shell where the sign-in
        // page is expected.
        test::forgetCachedUser();
        ThemeManager::instance().setPaneDisplayMode(PaneDisplayMode::expanded);
    }

    // The view goes first, while the root objects it is bound to are still alive. The stalled
    // store is then taken out of use, so the next test does not start behind a closed keyring.
    void TearDown() override {
        host.reset();
        platform::SecureStore::useBackend(nullptr);
        test::stopUserServices();
    }

    // The window's root view over fresh root objects, as the start-up shows it.
    void showRootView() {
        objects = std::make_unique<RootObjects>();
        // Must come before the load, as the interface looks these objects up while it is built.
        objects->exposeToInterface();
        host = std::make_unique<test::SurfaceHost>(QSize(1296, 800));
        ASSERT_TRUE(host->load(QUrl(QString::fromLatin1(kInterfaceRoot) + "shell/MyApp.qml")))
            << host->warnings().join('\n').toStdString();
    }

    // Gives null when the item does not appear in time; the result of the wait is dropped, so
    // callers check the pointer themselves.
    QQuickItem *waitFor(const QString &objectName) {
        QQuickItem *found = nullptr;
        test::waitUntil([&] { return (found = host->find(objectName)) != nullptr; });
        return found;
    }

    void click(QQuickItem *item) { host->click(item); }

    // Lists the marker files whose names begin with the first-frame scope. An empty list means
    // that the scope has been closed again.
    static QStringList openScopeMarkers() {
        return QDir(CrashMarkers::defaultFolder())
            .entryList({QString::fromLatin1(SignInGate::kFirstFrameScope) + "*"}, QDir::Files);
    }

    // The view is declared after the objects, so it is also destroyed before them.
    std::unique_ptr<RootObjects> objects;
    std::unique_ptr<test::SurfaceHost> host;
};

TEST_F(AuthGateTest, SignedOutShowsTheSignInPageAndLogsTheFirstFrameOnce) {
    showRootView();
    ASSERT_NE(waitFor("loginPage"), nullptr);
    EXPECT_EQ(host->find("mainShell"), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return logText().contains(QStringLiteral("首帧渲染完成")); }));
    // Two more frames are drawn on purpose: the log line must still be there only once afterwards.
    host->grab();
    host->grab();
    EXPECT_EQ(logText().count(QStringLiteral("首帧渲染完成")), 1);
    EXPECT_TRUE(openScopeMarkers().isEmpty()) << openScopeMarkers().join(',').toStdString();
    EXPECT_TRUE(host->warnings().isEmpty()) << host->warnings().join('\n').toStdString();
}

TEST_F(AuthGateTest, AKeyringThatHoldsTheStartBackAddsALineAboutItsPassword) {
    const auto stalled = std::make_shared<StalledSecureStore>();
    // Has to be in place before the root view is built, so that the first key read at the start is
    // already held back.
    platform::SecureStore::useBackend(stalled);
    showRootView();
    ASSERT_NE(waitFor("loadingScreen"), nullptr);
    QQuickItem *line = host->find("keyringWaitLine");
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible()) << "not before the call has taken a while";
    // Twice the patience leaves room for the time the view needs to start its own count.
    ASSERT_TRUE(test::waitUntil([&] { return line->isVisible(); }, KeyringWaitNotice::kPatienceMs * 2));
    EXPECT_EQ(line->property("text").toString(), AppLanguage::instance().localizations().t("keyringMayAskPassword"));
    EXPECT_NE(host->find("loadingScreen"), nullptr);

    stalled->release();
    ASSERT_NE(waitFor("loginPage"), nullptr);
    EXPECT_TRUE(host->warnings().isEmpty()) << host->warnings().join('\n').toStdString();
}

TEST_F(AuthGateTest, SignedInShowsTheShellWhereOnlyTheAccountItemRefreshesTheUser) {
    signIn(QStringLiteral("alice"));
    ThemeManager::instance().setSelectedIndex(0);
    showRootView();
    ASSERT_NE(waitFor("mainShell"), nullptr);
    QQuickItem *account = waitFor("navAccount");
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->property("title").toString(), "UID: " + objects->userViewModel()->property("userId").toString());
    // The start may have asked for a check already, so the later count is compared with this one
    // and not with zero.
    const size_t verifiedAtStart = requestsTo("/api/v1/auth/verify").size();

    // The run log is visited first: after both visits just one more check is expected, the one of
    // the account item.
    click(waitFor("navRunLog"));
    ASSERT_TRUE(test::waitUntil([] { return ThemeManager::instance().selectedIndex() == 3; }));
    // The refresh and the account page's first device load each end with the model's notice;
    // the model must outlive both.
    QSignalSpy refreshed(objects->userViewModel(), &UserViewModel::changed);
    click(account);
    ASSERT_TRUE(test::waitUntil([] { return ThemeManager::instance().selectedIndex() == 6; }));
    ASSERT_TRUE(test::waitUntil([&] { return requestsTo("/api/v1/auth/verify").size() == verifiedAtStart + 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return refreshed.count() >= 2; }));
    EXPECT_TRUE(host->warnings().isEmpty()) << host->warnings().join('\n').toStdString();
}

TEST_F(AuthGateTest, AnAccountRemovalKeepsTheShellUntilTheUserIsSignedOut) {
    signIn(QStringLiteral("carol"));
    showRootView();
    // The cast also gives null when the item is of another type, so the next check covers both
    // cases.
    auto *gate = qobject_cast<SignInGate *>(waitFor("authGate"));
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return gate->view() == QLatin1String("shell"); }));
    UserViewModel *user = objects->userViewModel();
    // Collects each view the gate changes to while the user still counts as signed in. Since the
    // gate is at "shell" when the recording starts, even a short change to a loading view during
    // the removal would leave an entry.
    QStringList shownWhileSignedIn;
    QObject::connect(gate, &SignInGate::viewChanged, gate, [&] {
        if (user->isLoggedIn()) {
            shownWhileSignedIn.append(gate->view());
        }
    });

    ASSERT_TRUE(test::awaitTask(user->deleteAccount()));
    ASSERT_TRUE(test::waitUntil([&] { return host->find("loginPage") != nullptr; }));
    EXPECT_TRUE(shownWhileSignedIn.isEmpty()) << shownWhileSignedIn.join(',').toStdString();
}

TEST_F(AuthGateTest, AStoredIndexOutsideTheItemsShowsTheAccount) {
    signIn(QStringLiteral("bob"));
    // Set before the view is built, as it stands for an index stored by an earlier run. Twelve
    // matches no item, so the navigation falls back to 6, the account.
    ThemeManager::instance().setSelectedIndex(12);
    showRootView();
    QQuickItem *navigation = waitFor("shellNavigation");
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(navigation->property("selectedIndex").toInt(), 6);
}

} // namespace
