// The rules of the home page: the success rate and its colour, the recent records' labels, the
// shortcuts, over the real dashboard view model and store.
#include "presentation/dashboard/dashboard_page_model.h"

#include "core/user_context.h"
#include "data/repositories/log_repository.h"
#include "data/services/database_service.h"
#include "presentation/theme/theme_manager.h"
#include "support/await_task.h"
#include "support/process_services.h"

#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

TEST(DashboardRate, WholePercentHalvesAwayFromZeroColouredByTheRoundedValue) {
    // The rows sit at the limits. 179 of 200 is 89.5 %, which rounds to 90 and is therefore green;
    // colouring the exact share would make it orange. 177 of 200 is 88.5 and gives 89. 70 is still
    // orange and 67 is red. A total of 0 gives 0 instead of a division by zero.
    const struct {
        qint64 success, total;
        int rate;
        const char *color;
    } cases[] = {
        {0, 0, 0, "red"},   {9, 10, 90, "green"},  {7, 10, 70, "orange"}, {2, 3, 67, "red"},
        {179, 200, 90, "green"}, {1, 8, 13, "red"}, {10, 10, 100, "green"}, {0, 5, 0, "red"},
        {177, 200, 89, "orange"},
    };
    for (const auto &c : cases) {
        const int rate = DashboardPageModel::successRate(c.success, c.total);
        EXPECT_EQ(rate, c.rate) << c.success << "/" << c.total;
        EXPECT_EQ(DashboardPageModel::rateColor(rate), c.color) << c.success << "/" << c.total;
    }
}

TEST(DashboardActivity, EachRecordGetsThePagesOwnLabelAndColour) {
    // Failure outranks the type: a failed move is an error in red, not a move. A type without a
    // label of its own, such as "rollback", gets the default key, and several known types share
    // its accent colour.
    const struct {
        const char *type;
        bool success;
        const char *key, *color;
    } cases[] = {
        {"moveFile", false, "actionError", "red"},        {"moveFile", true, "actionMove", "accent"},
        {"copyFile", true, "actionCopy", "blue"},         {"renameFile", true, "actionRename", "orange"},
        {"deleteFile", true, "actionDelete", "red"},      {"unzip", true, "actionUnzip", "teal"},
        {"compress", true, "actionCompress", "purple"},   {"createDir", true, "actionCreateDir", "accent"},
        {"vacuumDir", true, "actionVacuumDir", "accent"},
        {"forceRemoveReadOnly", true, "actionForceRemoveReadOnly", "accent"},
        {"rollback", true, "actionDefault", "accent"},
    };
    for (const auto &c : cases) {
        const QVariantMap look = DashboardPageModel::activity(c.type, c.success);
        EXPECT_EQ(look["labelKey"].toString(), c.key) << c.type;
        EXPECT_EQ(look["color"].toString(), c.color) << c.type;
    }
}

TEST(DashboardPage, TheRateFollowsTheViewModelAndAShortcutSelectsItsPage) {
    test::processServices();
    // The store is shared by the whole run, so logs left by other tests would change the rate.
    // They are cleared for the guest, the user the new logs are written for.
    LogRepository(DatabaseService::instance().store()).clearAllLogs(UserContext::kGuest);
    DashboardViewModel dashboard;
    DashboardPageModel page;
    // Attached once, before the first load. The page must pick up the second load by itself.
    page.setDashboardViewModel(&dashboard);
    test::awaitTask(dashboard.loadDashboard());
    EXPECT_EQ(page.successRate(), 0);
    EXPECT_EQ(page.successRateColor(), "red");

    Store &store = DatabaseService::instance().store();
    // Only the first of eight fails: 7 of 8 is 87.5 %, which rounds to 88 and stays below green.
    for (int i = 0; i < 8; ++i) {
        OperationLog log;
        log.uid = UserContext::kGuest;
        log.success = i != 0;
        log.sourcePath = QStringLiteral("/data/%1").arg(i);
        log.timestamp = DateTime::now();
        store.write([&] { store.operationLogs().put(log); });
    }
    test::awaitTask(dashboard.loadDashboard());
    EXPECT_EQ(page.successRate(), 88);
    EXPECT_EQ(page.successRateColor(), "orange");

    DashboardPageModel::openPage(3);
    EXPECT_EQ(themeManager().selectedIndex(), 3);
    // Seconds are cut off, not rounded, or 23:50:59 would show as 23:51.
    EXPECT_EQ(DashboardPageModel::timeText(QDateTime(QDate(2026, 1, 2), QTime(23, 50, 59))), "23:50");
}

} // namespace
