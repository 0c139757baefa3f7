// The account page over the real user view model, signed in against the stand-in of the
// cloud: its model's rules, and the dialogs of sign-out and removal in the page itself.
#include "data/services/database_service.h"
#include "l10n/app_language.h"
#include "presentation/account/account_page_model.h"
#include "presentation/support/surface_host.h"
#include "presentation/support/program_session_fixture.h"
#include "presentation/support/user_session.h"
#include "presentation/ui_module.h"
#include "presentation/view_models/user_view_model.h"
#include "services/automation/retry_queue_manager.h"
#include "services/engine/rule_engine.h"
#include "support/await_task.h"
#include "support/local_cloud_fixture.h"
#include "support/process_services.h"

#include <QColor>
#include <QQuickItem>
#include <QTest>

using namespace quillmarsh;

namespace {

// The shown time is taken from the received fields, so the result does not depend on the time zone
// of the machine running the test. A missing time gives an empty text.
TEST(AccountPageRules, DateTimesAndDeviceNamesAsShown) {
    DateTime time;
    ASSERT_TRUE(DateTime::parseIso8601("2024-03-05T23:07:00Z", time));
    EXPECT_EQ(AccountPageModel::formatDateTime(time), "2024-03-05 23:07") << "as received, no zone change";
    ASSERT_TRUE(DateTime::parseIso8601("0987-11-30T01:02:00Z", time));
    EXPECT_EQ(AccountPageModel::formatDateTime(time), "987-11-30 01:02") << "the year is not padded";
    EXPECT_EQ(AccountPageModel::formatDateTime(std::nullopt), "");

    // A bracketed tail is cut from its first bracket together with the space before it, so a(b)(c)
    // leaves a. Brackets at the front with text after them stay, and outer spaces are trimmed.
    const struct {
        QString name;
        QString shown;
    } names[] = {{"workstation (Linux 6.1)", "workstation"}, {"  box  ", "box"}, {"(laptop) x ", "(laptop) x"},
                 {"a(b)(c)", "a"},                          {"", ""}};
    for (const auto &row : names) {
        EXPECT_EQ(AccountPageModel::cleanDeviceName(row.name), row.shown) << row.name.toStdString();
    }
}

TEST(AccountPageRules, AUserWithoutRegistrationFactsHasOnlyItsUid) {
    AccountPageModel page;
    EXPECT_FALSE(page.hasUser());
    // A record with nothing but a uid already counts as a user; the number 42 is shown as text,
    // and the absent facts come back as empty strings.
    page.showRecords({{"uid", 42}});
    EXPECT_TRUE(page.hasUser());
    EXPECT_EQ(page.uid(), "42");
    EXPECT_EQ(page.registerType(), "");
    EXPECT_EQ(page.registeredAt(), "");
}

// Gives each test a signed-in UserViewModel on top of the program session; the page is loaded only
// by tests that call showPage. The page holds a raw pointer to user, so host has to go first:
// TearDown resets it before the session ends, and the member order gives the same sequence on
// destruction.
class AccountPageTest : public test::ProgramSessionFixture {
protected:
    void SetUp() override {
        ProgramSessionFixture::SetUp();
        user = std::make_unique<UserViewModel>();
        // Sign-in starts only once the view model has stopped loading, so the two do not overlap.
        ASSERT_TRUE(test::waitUntil([&] { return !user->isLoading(); }));
        ASSERT_TRUE(test::awaitTask(user->loginWithWechatCode(signInCode(QStringLiteral("ivy")))));
    }

    void TearDown() override {
        host.reset();
        ProgramSessionFixture::TearDown();
    }

    void showPage() {
        host = std::make_unique<test::SurfaceHost>(QSize(1100, 760));
        ASSERT_TRUE(host->load(QUrl(QString::fromLatin1(kInterfaceRoot) + "account/AccountPage.qml"),
                               {{"user", QVariant::fromValue<QObject *>(user.get())}}))
            << host->warnings().join('\n').toStdString();
    }

    // Polls until the named item exists and is visible. Null means that the last poll found no
    // item of that name, and the callers assert on it.
    QQuickItem *waitFor(const QString &objectName) {
        QQuickItem *found = nullptr;
        test::waitUntil([&] { return (found = host->find(objectName)) != nullptr && found->isVisible(); });
        return found;
    }

    void click(const QString &objectName) {
        QQuickItem *item = waitFor(objectName);
        // A fatal assertion leaves only this helper, not the calling test, which goes on to its
        // next step.
        ASSERT_NE(item, nullptr) << objectName.toStdString();
        host->click(item);
    }

    std::unique_ptr<UserViewModel> user;
    std::unique_ptr<test::SurfaceHost> host;
};

TEST_F(AccountPageTest, TheCurrentDeviceHasItsBadgeAndTheListIsAskedForOncePerVisit) {
    AccountPageModel page;
    page.setUser(user.get());
    EXPECT_EQ(page.uid(), *user->uid());
    EXPECT_EQ(page.registerType(), "wechat");
    // Sign-in may already have asked for devices, so the checks compare with a count taken just
    // before.
    const size_t before = requestsTo("/api/v1/auth/devices").size();
    page.askForDevicesOnce();
    ASSERT_TRUE(test::waitUntil([&] { return !page.deviceRows().isEmpty(); }));
    EXPECT_EQ(requestsTo("/api/v1/auth/devices").size(), before + 1);
    const QVariantMap device = page.deviceRows().first().toMap();
    EXPECT_TRUE(device["current"].toBool());
    EXPECT_FALSE(device["lastLogin"].toString().isEmpty());

    // An account without devices: asked once, not again after every build of the page.
    localcloud::PathFault none;
    // An empty answer leaves deviceRows empty before and after, so only the number of requests can
    // show whether the list was asked for.
    none.answer = nlohmann::ordered_json::array();
    none.times = -1;
    server->addFault("/api/v1/auth/devices", none);
    AccountPageModel empty;
    auto fresh = std::make_unique<UserViewModel>();
    ASSERT_TRUE(test::waitUntil([&] { return !fresh->isLoading(); }));
    empty.setUser(fresh.get());
    const size_t asked = requestsTo("/api/v1/auth/devices").size();
    // Two calls in a row with no event loop between them: no answer can have arrived yet, so the
    // page itself has to remember that it has asked.
    empty.askForDevicesOnce();
    empty.askForDevicesOnce();
    ASSERT_TRUE(test::waitUntil([&] { return requestsTo("/api/v1/auth/devices").size() == asked + 1; }));
    empty.askForDevicesOnce();
    // Gives a wrongly repeated request time to reach the server before the count is compared
    // again.
    QTest::qWait(200);
    EXPECT_EQ(requestsTo("/api/v1/auth/devices").size(), asked + 1);
    // A new visit allows one more request, even though the last answer was empty.
    empty.startVisit();
    empty.askForDevicesOnce();
    ASSERT_TRUE(test::waitUntil([&] { return requestsTo("/api/v1/auth/devices").size() == asked + 2; }));
}

TEST_F(AccountPageTest, CancellingSignOutChangesNothingAndConfirmingStopsTheAutomation) {
    showPage();
    // The engine has to be seen running first; otherwise finding it inactive after sign-out would
    // prove nothing.
    ASSERT_TRUE(test::waitUntil([] { return RuleEngine::instance().isActive(); }));
    click("accountLogout");
    click("confirmDialogCancel");
    // The cancelled dialog must be gone before the second round, or the next click could land on
    // its buttons.
    ASSERT_TRUE(test::waitUntil([&] { return host->find("confirmDialogCancel") == nullptr; }));
    EXPECT_TRUE(user->isLoggedIn());

    click("accountLogout");
    click("confirmDialogConfirm");
    ASSERT_TRUE(test::waitUntil([&] { return !user->isLoggedIn(); }));
    // Read without a further wait: once the user counts as signed out, the automation has to be
    // stopped already.
    EXPECT_FALSE(RuleEngine::instance().isActive());
    EXPECT_FALSE(RetryQueueManager::instance().isScannerRunning());
    ASSERT_NE(waitFor("loginPage"), nullptr) << "without a user the sign-in page stands in";
    EXPECT_TRUE(host->warnings().isEmpty()) << host->warnings().join('\n').toStdString();
}

TEST_F(AccountPageTest, AFailedRemovalShowsItsDialogWithTheMessage) {
    showPage();
    localcloud::PathFault refused;
    // The server error makes the removal fail, so the account has to stay signed in.
    refused.status = 500;
    server->addFault("/api/v1/auth/account", refused);
    click("accountDelete");
    // The removal asks under a red warning glyph, not the accent blue of other dialogs.
    QQuickItem *warning = waitFor("confirmDialogTitleIcon");
    ASSERT_NE(warning, nullptr);
    const QColor glyph = warning->property("color").value<QColor>();
    // Red lies at both ends of the hue circle, hence the two ranges. A grey has hue -1 and would
    // pass the first one, which is why a saturation above 100 of 255 is asked for as well.
    EXPECT_TRUE((glyph.hue() < 15 || glyph.hue() > 345) && glyph.saturation() > 100) << glyph.name().toStdString();
    click("confirmDialogConfirm");
    // The failure dialog: its one button reads "ok", where the removal's read "confirmDelete".
    const QString ok = AppLanguage::instance().localizations().t("ok");
    // Both dialogs use the same object name for this button, so finding it is not enough; its text
    // tells when the failure dialog has taken over.
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem *button = host->find("confirmDialogConfirm");
        return button != nullptr && button->property("text").toString() == ok;
    })) << host->warnings().join('\n').toStdString();
    EXPECT_TRUE(user->isLoggedIn());
    click("confirmDialogConfirm");
}

} // namespace
