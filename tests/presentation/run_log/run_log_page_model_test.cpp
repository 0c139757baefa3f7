// The rules of the run log page over the real run log view model, store and preferences.
#include "presentation/run_log/run_log_page_model.h"

#include "core/user_context.h"
#include "data/repositories/log_repository.h"
#include "data/services/database_service.h"
#include "data/services/settings_store.h"
#include "presentation/theme/theme_manager.h"
#include "presentation/view_models/log_view_model.h"
#include "support/await_task.h"
#include "support/host_process.h"
#include "support/process_services.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace quillmarsh;

namespace {

// The page model works on the view model it is given, while the store and the theme manager behind
// them are shared by the whole process. Records and settings therefore outlive a test: SetUp
// clears the records, and a test that changes a column width or the page size puts it back itself.
class RunLogPageModelTest : public ::testing::Test {
protected:
    // Runs once, before the first SetUp, which already needs the database store.
    static void SetUpTestSuite() { test::processServices(); }

    void SetUp() override {
        // The tests expect exact counts, such as 1 or 107 records, so records left by an earlier
        // test would break them.
        LogRepository(DatabaseService::instance().store()).clearAllLogs(UserContext::kGuest);
        page.setLogViewModel(&logs);
    }

    // Writes a record for the guest straight into the store, past the view model, so a test sees
    // it only after the next load. The default time is taken anew at each call.
    void put(bool success, ActionType type, const QDateTime &at = QDateTime::currentDateTime()) {
        OperationLog log;
        log.uid = UserContext::kGuest;
        log.ruleName = QStringLiteral("rule");
        log.success = success;
        log.actionType = type;
        log.sourcePath = QStringLiteral("/data/a.txt");
        log.timestamp = DateTime::fromQDateTime(at);
        Store &store = DatabaseService::instance().store();
        store.write([&] { store.operationLogs().put(log); });
    }

    // Declared before the page, so it is destroyed after the page that was given its address.
    LogViewModel logs;
    RunLogPageModel page;
};

// The order of the rows matters: "cannot find it, ACCESS DENIED" fits two of them and must give
// errPathNotFound, the earlier one. An empty text gives an empty key, while a text that fits no
// row gives errUnknown.
TEST(RunLogErrorText, TheFirstMatchingRowGivesTheKeyWhateverTheCase) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QString(), QString()},
        {"PathNotFound: x", "errPathNotFound"},
        {"The system cannot find the file", "errPathNotFound"},
        {"cannot find it, ACCESS DENIED", "errPathNotFound"},
        {"The process cannot access the file because it is being used by another process", "errAccessDenied"},
        {"ACCESS DENIED", "errAccessDenied"},
        {"Cannot create a file when that file already exists", "errAlreadyExists"},
        {"Disk full", "errDiskFull"},
        {"The system cannot move the file to a different file system", "errCrossDevice"},
        {"directory not empty", "errDirectoryNotEmpty"},
        {"something odd", "errUnknown"},
    };
    for (const auto &[error, key] : cases) {
        EXPECT_EQ(RunLogPageModel::errorKey(error), key) << error.toStdString();
    }
}

TEST(RunLogErrorText, TheLinuxSystemTextsMeetTheirRows) {
    const std::vector<std::pair<int, QString>> cases = {
        {ENOENT, "errPathNotFound"}, {EACCES, "errAccessDenied"},   {EEXIST, "errAlreadyExists"},
        {ENOSPC, "errDiskFull"},     {EXDEV, "errCrossDevice"},     {ENOTEMPTY, "errDirectoryNotEmpty"},
    };
    for (const auto &[code, key] : cases) {
        // strerrordesc_np gives the untranslated description, so the locale of the machine cannot
        // change the result. The text in front shows that a match may stand anywhere: ENOENT
        // becomes "move /a: No such file or directory" and still gives errPathNotFound.
        const QString text = QStringLiteral("move /a: ") + QString::fromUtf8(strerrordesc_np(code));
        EXPECT_EQ(RunLogPageModel::errorKey(text), key) << text.toStdString();
    }
}

// A failure outranks the type: a failed moveFile is labelled actionError in red. An undone record
// keeps the label of its type and only turns grey. A type without a label of its own, here
// "intercept", falls back to actionDefault in accent.
TEST(RunLogTags, EachRecordGetsItsLabelAndColour) {
    struct Case {
        const char *type;
        bool success, undone;
        const char *key, *color;
    };
    const Case cases[] = {
        {"moveFile", false, false, "actionError", "red"},   {"moveFile", true, true, "actionMove", "grey"},
        {"moveFile", true, false, "actionMove", "accent"},  {"copyFile", true, false, "actionCopy", "blue"},
        {"renameFile", true, false, "actionRename", "orange"}, {"deleteFile", true, false, "actionDelete", "red"},
        {"unzip", true, false, "actionUnzip", "teal"},      {"compress", true, false, "actionCompress", "purple"},
        {"createDir", true, false, "actionCreateDir", "teal"}, {"vacuumDir", true, false, "actionVacuumDir", "grey"},
        {"rollback", true, false, "actionRollback", "grey"}, {"intercept", true, false, "actionDefault", "accent"},
        {"intercept", true, true, "actionDefault", "grey"},
    };
    for (const Case &c : cases) {
        const QVariantMap tag = RunLogPageModel::actionTag(c.type, c.success, c.undone);
        EXPECT_EQ(tag["labelKey"].toString(), c.key) << c.type;
        EXPECT_EQ(tag["color"].toString(), c.color) << c.type;
        // Undone counts only together with success, so the expected flag is built from both.
        EXPECT_EQ(tag["undone"].toBool(), c.success && c.undone) << c.type;
    }
}

TEST_F(RunLogPageModelTest, ADragIsKeptOnlyAboveFiftyAndStoredAtOnceAndTheChangeColumnFillsTheRest) {
    // The column starts at 90, so this drag leaves 60, which is kept. The next one would leave 50,
    // which is refused, so the limit itself is not allowed and the width stays at 60.
    EXPECT_TRUE(RunLogPageModel::dragColumn("time", -30));
    EXPECT_EQ(themeManager().logColumnWidth("time"), 60);
    EXPECT_FALSE(RunLogPageModel::dragColumn("time", -10));
    EXPECT_EQ(themeManager().logColumnWidth("time"), 60);
    // Written on the next turn of the event loop, without waiting for the program to end.
    EXPECT_TRUE(test::waitUntil([] {
        // A fresh manager with a store object of its own is built at each try, so 60 can only come
        // from what was written, not from the memory of the shared manager.
        ThemeManager restarted;
        test::awaitTask(restarted.init(std::make_unique<SettingsStore>()));
        return restarted.logColumnWidth("time") == 60;
    }));

    EXPECT_TRUE(RunLogPageModel::dragColumn("change", 500));
    const QVariantMap widths = page.columnWidths(1000);
    // The drag by 500 is accepted but does not set this width: the column gets what the others
    // leave, 1000 - 480 = 520, where the 60 is the width dragged above.
    EXPECT_EQ(widths["change"].toDouble(), 1000 - 60 - 130 - 140 - 80 - 70);
    // Puts back the starting width, as the manager is shared with the tests that follow.
    themeManager().updateLogColumnWidth("time", 90);
}

// Walks one page through three states: no records at all, records that the filters all hide, and
// records that pass. The first two differ in the area shown, "empty" against "emptyFiltered".
TEST_F(RunLogPageModelTest, TheAreaFilterButtonsChipsAndCountsFollowTheViewModel) {
    test::awaitTask(logs.loadLogs());
    EXPECT_EQ(page.mainArea(), "empty");
    EXPECT_EQ(page.failColor(), "grey");

    put(true, ActionType::copyFile);
    put(false, ActionType::moveFile);
    logs.setFilterStatus("fail");
    logs.setFilterRuleName("a~b");
    logs.setFilterFileName("report");
    // Waits for a load that has seen all three filters. Neither stored record belongs to a rule
    // named "a~b", so nothing passes although the store is not empty.
    test::awaitTask(logs.loadLogs());
    EXPECT_EQ(page.mainArea(), "emptyFiltered");
    EXPECT_FALSE(page.timeFilterActive());
    EXPECT_TRUE(page.ruleFilterActive());
    EXPECT_TRUE(page.fileFilterActive());
    // The status filter counts as part of the action filter, since no action type has been chosen
    // here.
    EXPECT_TRUE(page.actionFilterActive());
    const QVariantList chips = page.chips();
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips[0].toMap()["labelKey"], "ruleName");
    // The name holds the sign that also joins the two ends of a date range, and must come through
    // whole.
    EXPECT_EQ(chips[0].toMap()["rest"], "a~b");
    EXPECT_EQ(chips[1].toMap()["labelKey"], "file");
    EXPECT_EQ(chips[2].toMap()["labelKey"], "logStatusFail");
    // The status chip is a label alone; a key missing from the map reads as an invalid QVariant.
    EXPECT_FALSE(chips[2].toMap()["rest"].isValid());

    logs.clearFilters();
    logs.setFilterActionType("copyFile");
    page.setStartDay(2020, 1, 31);
    test::awaitTask(logs.loadLogs());
    EXPECT_TRUE(page.timeFilterActive());
    EXPECT_TRUE(page.actionFilterActive());
    EXPECT_EQ(page.chips()[0].toMap()["labelKey"], "actionDefault");
    EXPECT_EQ(page.chips()[1].toMap()["labelKey"], "logStartDate");
    // Only the start is set, so the open end of the range is written as dots.
    EXPECT_EQ(page.chips()[1].toMap()["rest"], "01-31 ~ ...");
    EXPECT_EQ(page.mainArea(), "table");
    // The failed record is a moveFile, which the copyFile filter hides from the table, yet it is
    // still counted and turns the colour red.
    EXPECT_EQ(page.failCount(), 1);
    EXPECT_EQ(page.failColor(), "red");
    EXPECT_TRUE(page.showsRawCount());
    page.clearStartDate();
    logs.clearFilters();
    test::awaitTask(logs.loadLogs());
    EXPECT_FALSE(page.showsRawCount());
}

TEST_F(RunLogPageModelTest, AReloadThatEndsWithinItsTurnKeepsTheTableInsteadOfTheRing) {
    put(true, ActionType::copyFile);
    test::awaitTask(logs.loadLogs());
    ASSERT_EQ(page.mainArea(), "table");
    QStringList areas;
    QObject watch;
    // The receiver is declared after the list, so it goes first and ends the connection before the
    // list is destroyed.
    QObject::connect(&page, &RunLogPageModel::changed, &watch, [&] { areas << page.mainArea(); });
    page.reload();
    EXPECT_TRUE(test::waitUntil([&] { return !logs.isLoading(); }));
    // Delivers notices still queued when loading ended, so that the list of areas is complete.
    QCoreApplication::processEvents();
    // Without at least one notice the next check would pass on an empty list and prove nothing.
    EXPECT_FALSE(areas.isEmpty());
    EXPECT_FALSE(areas.contains("loading")) << areas.join(", ").toStdString();
    EXPECT_EQ(page.mainArea(), "table");
}

TEST_F(RunLogPageModelTest, AChosenDayFiltersFromItsLocalMidnightAndThePageSizeHoldsThroughReloads) {
    const QDate today = QDate::currentDate();
    // The two records lie on either side of local midnight, and only the later one may count. With
    // midnight taken in UTC, a zone ahead of it would lose the record at 00:00:01.
    put(true, ActionType::moveFile, QDateTime(today.addDays(-1), QTime(23, 50)));
    put(true, ActionType::moveFile, QDateTime(today, QTime(0, 0, 1)));
    page.setStartDay(today.year(), today.month(), today.day());
    test::awaitTask(logs.loadLogs());
    EXPECT_EQ(logs.rawLogCount(), 1);
    page.clearStartDate();

    // Adds 105 successes and 105 failures to the two successes above: 212 records in all, 107 of
    // them successful.
    for (int i = 0; i < 210; ++i) {
        put(i % 2 == 0, ActionType::copyFile, QDateTime::currentDateTime().addSecs(-i));
    }
    // Starts a reload by itself, as do the filter changes below, so the test only waits for the
    // count. Of 212 records 200 are loaded; the 107 successes fit within the page; without the
    // filter it is 200 again, so the chosen size has held.
    page.choosePageSize(200);
    EXPECT_TRUE(test::waitUntil([&] { return logs.rawLogCount() == 200; }));
    EXPECT_EQ(themeManager().logPageSize(), 200);
    logs.setFilterStatus("success");
    EXPECT_TRUE(test::waitUntil([&] { return logs.rawLogCount() == 107; }));
    logs.clearFilters();
    EXPECT_TRUE(test::waitUntil([&] { return logs.rawLogCount() == 200; }));
    themeManager().setLogPageSize(50);
}

} // namespace
