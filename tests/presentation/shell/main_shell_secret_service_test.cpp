// The main shell over the real root objects, a user signed in through the local stand-in of the
// cloud, and its status bar and first-frame checks.
#include "presentation/root_objects.h"
#include "presentation/support/surface_host.h"
#include "presentation/support/user_session.h"
#include "presentation/theme/theme_manager.h"
#include "presentation/ui_module.h"
#include "presentation/view_models/user_view_model.h"

#include "data/services/api/report_api.h"
#include "data/services/settings_store.h"
#include "l10n/app_localizations.h"
#include "presentation/shell/shell_start_checks.h"
#include "presentation/shell/status_bar_state.h"
#include "services/cloud/version_service.h"
#include "support/host_process.h"
#include "presentation/shell/shell_fixture.h"
#include "support/process_services.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

using namespace quillmarsh;

namespace {

class MainShellTest : public test::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        replyCheckLinesBefore = replyCheckLines();
    }

    // The shell as the sign-in gate shows it: once the stored sign-in is confirmed.
    void showShell() {
        loadShell();
        if (HasFatalFailure()) {
            return;
        }
        // Its reply check is answered (a line when sent, one when answered) before the test
        // goes on, so no request is left for the next test's API client.
        ASSERT_TRUE(test::waitUntil([&] { return replyCheckLines() - replyCheckLinesBefore >= 2; }));
    }

    // Signs in; the staff then replies to a report of the user.
    void signInWithARepliedReport(const QString &name) {
        signIn(name);
        const std::optional<Report> report =
            test::awaitTask(ReportApi().submit(QStringLiteral("feedback"), QStringLiteral("t"), QStringLiteral("c")));
        ASSERT_TRUE(report);
        ASSERT_TRUE(server->addStaffReply(report->id, QStringLiteral("thanks")));
    }

    QObject *waitFor(const QString &objectName) {
        QObject *found = nullptr;
        test::waitUntil([&] {
            found = host->view().contentItem()->findChild<QObject *>(objectName);
            return found != nullptr && (!found->property("visible").isValid() || found->property("visible").toBool());
        });
        return found;
    }

    void click(QObject *object) {
        auto *item = qobject_cast<QQuickItem *>(object);
        ASSERT_NE(item, nullptr);
        host->click(item);
    }

    qsizetype replyCheckLines() const { return logText().count(QStringLiteral("GET /reports/has-replied")); }

    qsizetype replyCheckLinesBefore = 0;
};

// One story, as the update check runs once per process (so this test comes first: every shell
// checks after its first frame): the first frame offers the update,
// "dontRemind" skips it, and then the version label carries the dot and opens the dialog.
TEST_F(MainShellTest, TheFirstFrameOffersTheUpdateAndASkippedOneDotsTheVersionLabel) {
    SettingsStore().remove("dismissed_version");
    server->publishRelease({{"latestVersion", "2.0.0"},
                            {"latestBuild", AppInfo::instance().buildNumberInt() + 1},
                            {"minBuild", 0}});
    test::awaitTask(VersionService::instance().init());
    signIn(QStringLiteral("bob"));
    showShell();

    QObject *versionArea = waitFor("statusVersionArea");
    ASSERT_NE(versionArea, nullptr);
    QObject *dialog = waitFor("updateDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(versionArea->property("enabled").toBool());
    EXPECT_FALSE(host->view().contentItem()->findChild<QObject *>("statusVersionDot")->property("visible").toBool());

    click(waitFor("updateDialogDontRemind"));
    ASSERT_TRUE(test::waitUntil([&] { return host->view().contentItem()->findChild<QObject *>("updateDialog") == nullptr; }));
    ASSERT_TRUE(test::waitUntil([] { return VersionService::instance().hasSkippedUpdate(); }));
    EXPECT_EQ(SettingsStore().getString("dismissed_version"), QStringLiteral("2.0.0"));
    EXPECT_TRUE(waitFor("statusVersionDot")->property("visible").toBool());
    EXPECT_TRUE(versionArea->property("enabled").toBool());

    click(versionArea);
    EXPECT_NE(waitFor("updateDialog"), nullptr);
    EXPECT_TRUE(host->warnings().isEmpty()) << host->warnings().join('\n').toStdString();
}

TEST_F(MainShellTest, ShareFillsTheClipboardAndShowsItsBar) {
    signIn(QStringLiteral("alice"));
    showShell();
    QGuiApplication::clipboard()->clear();
    click(waitFor("statusShare"));
    const AppLocalizations chinese("zh");
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              chinese.t("shareText", {{"siteUrl", StatusBarState::siteAddress()}}));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith("\n" + StatusBarState::siteAddress()));
    QObject *bar = waitFor("shellInfoBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->property("visible").toBool());
    EXPECT_EQ(bar->property("content").toString(), chinese.t("shareCopied"));
    EXPECT_TRUE(host->warnings().isEmpty()) << host->warnings().join('\n').toStdString();
}

TEST_F(MainShellTest, AReplyToTheUsersReportLightsTheFeedbackDotAfterTheFirstFrame) {
    signInWithARepliedReport(QStringLiteral("carol"));
    showShell();
    EXPECT_TRUE(test::waitUntil([] { return ThemeManager::instance().feedbackHasReply(); }));
    EXPECT_FALSE(requestsTo("/api/v1/reports/has-replied").empty());
}

TEST_F(MainShellTest, AReplyAnswerAfterTheShellIsGoneChangesNothing) {
    signInWithARepliedReport(QStringLiteral("dave"));
    objects = std::make_unique<RootObjects>();
    ASSERT_TRUE(test::waitUntil([&] { return objects->userViewModel()->isLoggedIn(); }));
    auto checks = std::make_unique<ShellStartChecks>();
    checks->setUser(objects->userViewModel());
    QCoro::Task<void> asking = checks->checkForReply();
    checks.reset();
    test::awaitTask(std::move(asking));
    EXPECT_FALSE(ThemeManager::instance().feedbackHasReply());
}

} // namespace
