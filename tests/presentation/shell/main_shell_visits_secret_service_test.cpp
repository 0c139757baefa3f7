// The signed-in shell as a user goes through it: each page does its opening work every time it is
// shown, so records stored while it was away, a feedback reply and announcements reach the user
// when the page opens, and only then.
#include "presentation/shell/shell_fixture.h"

#include "core/user_context.h"
#include "data/models/operation_log.h"
#include "data/repositories/log_repository.h"
#include "data/services/announcement_read_service.h"
#include "data/services/api/report_api.h"
#include "data/services/database_service.h"
#include "support/await_task.h"
#include "support/host_process.h"

#include <QAccessible>
#include <QQuickItem>

using namespace quillmarsh;

namespace {

// Changes data behind the back of an open shell, through the repository or the local cloud, and
// then moves between pages by clicking the navigation. What a page shows afterwards must come from
// the work it does on opening.
class ShellVisitsTest : public test::ShellFixture {
protected:
    // The shell opened at the page of that index, once its first-frame checks are answered (so no
    // request is left for the next test's API client).
    void showShellAt(int pageIndex) {
        // Chosen before the load, so that the shell opens on this page and visits no other on the
        // way.
        ThemeManager::instance().setSelectedIndex(pageIndex);
        // The log may hold lines from before, so only the growth counts. A check writes one line
        // when sent and one when answered: from 4 lines the wait is for 6.
        const qsizetype before = replyChecks();
        loadShell();
        // A failed assertion inside loadShell leaves only that function, so it has to be asked for
        // here.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(test::waitUntil([&] { return replyChecks() - before >= 2; }));
    }

    // Only clicks and does not wait for the page; callers wait for what they expect to see.
    void open(const QString &navigationItem) {
        QQuickItem *item = host->find(navigationItem);
        ASSERT_NE(item, nullptr) << navigationItem.toStdString();
        host->click(item);
    }

    // Whether an item of that objectName is shown with the text in its accessible name.
    bool shows(const QString &objectName, const QString &text) const {
        // The item is looked up again at each try, for up to ten seconds, because a page may build
        // its rows only after its data has arrived.
        return test::waitUntil(
            [&] {
                QQuickItem *item = host->find(objectName);
                return item != nullptr && item->isVisible() && accessibleName(item).contains(text);
            },
            10000);
    }

    static QString accessibleName(QQuickItem *item) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
        // An item without an accessible interface gives an empty name, which contains none of the
        // texts looked for.
        return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
    }

    // Files the record under the current user, so the test must have signed in before. It goes
    // through the repository and not through a page, as work done in the background would.
    static void storeRecord(const QString &sourcePath) {
        OperationLog log;
        log.uid = UserContext::instance().uid();
        log.success = true;
        log.ruleName = QStringLiteral("visits");
        log.actionType = ActionType::moveFile;
        log.sourcePath = sourcePath;
        log.targetPath = sourcePath + QStringLiteral(".moved");
        LogRepository(DatabaseService::instance().store()).addLog(log);
    }

    static QSet<QString> readAnnouncements() {
        return test::awaitTask(AnnouncementReadService::getReadAnnouncementIds());
    }

    qsizetype replyChecks() const { return logText().count(QStringLiteral("GET /reports/has-replied")); }

    // Positions of the pages in the navigation, as the theme manager stores them.
    static constexpr int dashboard = 0;
    static constexpr int settings = 8;
};

TEST_F(ShellVisitsTest, ARecordStoredWhileAwayShowsOnTheRunLogAndTheHomePageOnReturn) {
    signIn(QStringLiteral("erin"));
    showShellAt(dashboard);
    open("navRunLog");
    // Proves that the page has already loaded once without the record, so the row found later
    // needs a second load.
    ASSERT_TRUE(test::waitUntil([&] { return host->find("runLogEmpty") && host->find("runLogEmpty")->isVisible(); }));
    open("navSettings");

    storeRecord(QStringLiteral("/data/while-away.pdf"));
    open("navRunLog");
    EXPECT_TRUE(shows("runLogRow_0", QStringLiteral("/data/while-away.pdf")));
    open("navDashboard");
    EXPECT_TRUE(shows("dashActivity_0", QStringLiteral("/data/while-away.pdf")));
    EXPECT_TRUE(host->warnings().isEmpty()) << host->warnings().join('\n').toStdString();
}

TEST_F(ShellVisitsTest, OpeningTheFeedbackPageClearsTheReplyDot) {
    signIn(QStringLiteral("fay"));
    const std::optional<Report> report =
        test::awaitTask(ReportApi().submit(QStringLiteral("feedback"), QStringLiteral("t"), QStringLiteral("c")));
    ASSERT_TRUE(report);
    // The reply has to exist before the shell is shown, since the shell asks for replies after its
    // first frame.
    ASSERT_TRUE(server->addStaffReply(report->id, QStringLiteral("thanks")));
    showShellAt(dashboard);
    ASSERT_TRUE(test::waitUntil([] { return ThemeManager::instance().feedbackHasReply(); }));
    EXPECT_TRUE(host->find("navFeedbackBadge")->isVisible());

    open("navFeedback");
    EXPECT_TRUE(test::waitUntil([] { return !ThemeManager::instance().feedbackHasReply(); }));
    EXPECT_FALSE(host->find("navFeedbackBadge")->isVisible());
    EXPECT_TRUE(host->warnings().isEmpty()) << host->warnings().join('\n').toStdString();
}

TEST_F(ShellVisitsTest, AnnouncementsAreMarkedReadWhenTheirPageOpensNotAtSignIn) {
    // Published before the sign-in, so the announcement is there to be fetched during the whole
    // start.
    server->seedAnnouncement({{"id", "shell-visit"},
                              {"title", "标题"},
                              {"content", "# shell-visit"},
                              {"type", "notice"},
                              {"priority", 1},
                              {"region", "ALL"},
                              {"isActive", true},
                              {"createdAt", "2024-03-05T23:30:00Z"}});
    signIn(QStringLiteral("gus"));
    // Opens on another page and waits for the first-frame check, so the unread state below is
    // judged after the start and not ahead of it.
    showShellAt(settings);
    EXPECT_FALSE(readAnnouncements().contains(QStringLiteral("shell-visit")));

    open("navAnnouncement");
    // The mark is stored some time after the click, so the stored set is read afresh at each try.
    EXPECT_TRUE(test::waitUntil([] { return readAnnouncements().contains(QStringLiteral("shell-visit")); }));
    EXPECT_TRUE(host->warnings().isEmpty()) << host->warnings().join('\n').toStdString();
}

} // namespace
