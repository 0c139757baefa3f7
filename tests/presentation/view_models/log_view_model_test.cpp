// The run log and home page models over the program's real store, folders and engine.
#include "presentation/view_models/dashboard_view_model.h"
#include "presentation/view_models/log_csv_export.h"
#include "presentation/view_models/log_view_model.h"

#include "core/user_context.h"
#include "data/repositories/execution_task_repository.h"
#include "data/repositories/log_repository.h"
#include "data/repositories/rule_repository.h"
#include "data/store_fixture.h"
#include "services/engine/rule_engine.h"
#include "support/await_task.h"
#include "support/process_services.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

using namespace quillmarsh;

namespace {

// Records of the user shown before anybody signs in ("guest"); each test starts without any.
class LogViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store is reached through a process-wide service, so records left by an earlier test
        // would still be there. Clearing the guest's records is what lets the tests expect exact
        // counts such as 120 or 11.
        test::processServices();
        logs().clearAllLogs(UserContext::kGuest);
    }

    // Each call makes a new repository over the one shared store, so the fixture holds no log
    // state of its own.
    LogRepository logs() { return LogRepository(DatabaseService::instance().store()); }

    // Stores a record with the given time (the repository would stamp now).
    OperationLog put(const QString &ruleName, bool success, DateTime at = DateTime::now(),
                     ActionType type = ActionType::moveFile) {
        OperationLog log;
        log.uid = UserContext::kGuest;
        log.ruleName = ruleName;
        log.success = success;
        log.actionType = type;
        log.sourcePath = "/data/" + ruleName + ".txt";
        log.timestamp = at;
        Store &store = DatabaseService::instance().store();
        // The store gives the record its id during this write, and the returned copy carries it.
        // Tests depend on that: they compare the id with the loaded row, and they store a changed
        // copy again to replace the same record instead of adding a second one.
        store.write([&] { store.operationLogs().put(log); });
        return log;
    }

    test::TempFolder folder;
};

TEST_F(LogViewModelTest, APageHoldsTheNewestRecordsAndTheCountsIgnoreTheFilters) {
    const DateTime start = DateTime::now().addSecs(-1000);
    // Of the 120 records, those with i divisible by 3 are "Invoices" (40) and those with i
    // divisible by 4 failed (30), which leaves 90 successes. Times rise with i, so the newest is i
    // = 119, and 119 % 3 = 2 makes it "photos 119".
    for (int i = 0; i < 120; ++i) {
        put(i % 3 == 0 ? QStringLiteral("Invoices %1").arg(i) : QStringLiteral("photos %1").arg(i),
            i % 4 != 0, start.addSecs(i));
    }
    LogViewModel model;
    test::awaitTask(model.loadLogs());
    // Without an argument the page stops at 50 records, while the total and success counts cover
    // all 120 in the store.
    EXPECT_EQ(model.rawLogCount(), 50);
    EXPECT_EQ(model.totalCount(), 120);
    EXPECT_EQ(model.successCount(), 90);
    EXPECT_EQ(model.logs().first().ruleName, QStringLiteral("photos 119"));
    EXPECT_FALSE(model.hasActiveFilters());

    model.setFilterStatus(QStringLiteral("fail"));
    // A limit of 200 is above the 120 stored records, so from here on the filter decides how many
    // rows come back, not the page size.
    test::awaitTask(model.loadLogs(200));
    EXPECT_EQ(model.rawLogCount(), 30);
    EXPECT_TRUE(std::none_of(model.logs().begin(), model.logs().end(),
                             [](const OperationLog &l) { return l.success; }));
    EXPECT_EQ(model.totalCount(), 120);

    // The "fail" status has to go first. Left in place, it would cut the 40 name matches down to
    // the 10 whose i is divisible by both 3 and 4.
    model.clearFilters();
    // The text matches inside the name and without regard to case: "VOICES" finds "Invoices 0",
    // "Invoices 3" and so on.
    model.setFilterRuleName(QStringLiteral("VOICES"));
    test::awaitTask(model.loadLogs(200));
    EXPECT_EQ(model.rawLogCount(), 40);
    model.setFilterStatus(QStringLiteral("success"));
    // This fixed date serves the description alone, so that its text is known in advance. It is
    // replaced by a date relative to the records before the next load.
    model.setFilterDateRange(DateTime::fromQDateTime(QDateTime(QDate(2026, 5, 1), QTime(0, 0))));
    EXPECT_EQ(model.activeFilterDescriptions(), (QStringList{"规则: VOICES", "仅成功", "日期: 05-01 ~ ..."}));
    // The three filters apply together. Of the records after i = 100, the "Invoices" are 102, 105,
    // 108, 111, 114 and 117, and 108 drops out because it failed (108 % 4 = 0).
    model.setFilterDateRange(start.addSecs(100));
    test::awaitTask(model.loadLogs(200));
    for (const OperationLog &log : model.logs()) {
        EXPECT_GT(log.timestamp, start.addSecs(100));
        EXPECT_TRUE(log.success);
    }
}

// A row's values by role name, as a QML delegate reads them.
QVariantMap rowOf(const QObject *listModel, int row) {
    // The object passed in must be an item model, since the cast's result is used unchecked. The
    // keys come from the model's own role names, so comparing the whole map with an expected one
    // also notices a role that was added or lost.
    const auto *model = qobject_cast<const QAbstractItemModel *>(listModel);
    QVariantMap values;
    const QHash<int, QByteArray> roles = model->roleNames();
    for (auto role = roles.cbegin(); role != roles.cend(); ++role) {
        values.insert(QString::fromLatin1(role.value()), model->data(model->index(row, 0), role.key()));
    }
    return values;
}

TEST_F(LogViewModelTest, TheListModelsOfBothPagesAnswerEveryRoleOfALoadedRecord) {
    const DateTime at = DateTime::fromQDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    // put() fills only the basic fields, so the others are set on the returned copy and stored
    // again under the same id. The row count of 2 further down shows that this replaced the
    // record.
    OperationLog failed = put(QStringLiteral("invoices"), false, at, ActionType::copyFile);
    failed.targetPath = QStringLiteral("/out/invoices.txt");
    failed.errorMessage = QStringLiteral("disk full");
    failed.message = QStringLiteral("copied");
    Store &store = DatabaseService::instance().store();
    store.write([&] { store.operationLogs().put(failed); });
    // One second later than the failed record, which fixes the order: this one is row 0. Its
    // target, error and message are left unset, and the model must answer them as empty strings.
    const OperationLog bare = put(QStringLiteral("photos"), true, at.addSecs(1));
    LogViewModel logs;
    test::awaitTask(logs.loadLogs());
    DashboardViewModel dashboard;
    test::awaitTask(dashboard.loadDashboard());

    const QVariantMap newest{{"id", qlonglong(bare.id)}, {"timestamp", at.addSecs(1).toLocal().toQDateTime()},
                             {"ruleName", "photos"}, {"actionType", "moveFile"}, {"sourcePath", "/data/photos.txt"},
                             {"targetPath", ""}, {"success", true}, {"undone", false}, {"errorMessage", ""},
                             {"message", ""}};
    const QVariantMap older{{"id", qlonglong(failed.id)}, {"timestamp", at.toLocal().toQDateTime()},
                            {"ruleName", "invoices"}, {"actionType", "copyFile"},
                            {"sourcePath", "/data/invoices.txt"}, {"targetPath", "/out/invoices.txt"},
                            {"success", false}, {"undone", false}, {"errorMessage", "disk full"},
                            {"message", "copied"}};
    for (const QObject *listModel : {logs.logModel(), dashboard.recentLogModel()}) {
        EXPECT_EQ(qobject_cast<const QAbstractItemModel *>(listModel)->rowCount(), 2);
        EXPECT_EQ(rowOf(listModel, 0), newest);
        EXPECT_EQ(rowOf(listModel, 1), older);
        // Comparing QVariants converts between number types, so the map comparison would also
        // accept an id held as a plain int. The type is therefore checked separately.
        EXPECT_EQ(rowOf(listModel, 0).value("id").typeId(), QMetaType::LongLong);
    }
}

// What a view is told of a reload: the list model's changes, in order.
QStringList changesOf(QObject *listModel, const std::function<void()> &reload) {
    auto *model = qobject_cast<QAbstractItemModel *>(listModel);
    QStringList changes;
    // The context object of the three connections. It is declared after the list the lambdas write
    // to and is destroyed on return, so no connection outlives that list. Changes made after
    // reload() returns are not recorded, so the callback has to wait for its own load to finish.
    QObject watch;
    QObject::connect(model, &QAbstractItemModel::modelReset, &watch, [&] { changes << QStringLiteral("reset"); });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &watch, [&](const QModelIndex &, int first, int last) {
        changes << QStringLiteral("inserted %1-%2").arg(first).arg(last);
    });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &watch, [&](const QModelIndex &, int first, int last) {
        changes << QStringLiteral("removed %1-%2").arg(first).arg(last);
    });
    reload();
    return changes;
}

TEST_F(LogViewModelTest, AReloadKeepsTheRowsItFindsAgainAndResetsOnAnyOtherChange) {
    const DateTime start = DateTime::now().addSecs(-1000);
    // With 60 records and a page of 50, the first load shows r59 down to r10.
    for (int i = 0; i < 60; ++i) {
        put(QStringLiteral("r%1").arg(i), true, start.addSecs(i));
    }
    LogViewModel model;
    test::awaitTask(model.loadLogs());
    QObject *rows = model.logModel();
    const auto reload = [&] { test::awaitTask(model.loadLogs()); };
    // A reload that finds the same records must send no signal at all, so a view keeps its rows as
    // they are.
    EXPECT_EQ(changesOf(rows, reload), QStringList());

    put(QStringLiteral("r60"), true, start.addSecs(60));
    put(QStringLiteral("r61"), true, start.addSecs(61));
    // The page moves from r59..r10 to r61..r12. The two rows that fall off the end (r11 and r10,
    // at 48-49) are removed before the two new ones are inserted at the top, so the positions in
    // both signals hold at the moment they are sent.
    EXPECT_EQ(changesOf(rows, reload), (QStringList{"removed 48-49", "inserted 0-1"}));
    EXPECT_EQ(rowOf(rows, 0)["ruleName"], "r61");
    EXPECT_EQ(rowOf(rows, 2)["ruleName"], "r59");
    EXPECT_EQ(rowOf(rows, 49)["ruleName"], "r12");

    // A larger page only appends. Rows 0-49 stay, and r11 down to r2 arrive as 50-59.
    EXPECT_EQ(changesOf(rows, [&] { test::awaitTask(model.loadLogs(60)); }), QStringList{"inserted 50-59"});
    EXPECT_EQ(rowOf(rows, 59)["ruleName"], "r2");

    // Stored again as an undo stores it: the record moves, so the rows are made anew.
    OperationLog undone = model.logs().at(5);
    undone.undone = true;
    undone.timestamp = start.addSecs(62);
    Store &store = DatabaseService::instance().store();
    // The same id is written with a time later than every other record, which takes it from row 5
    // to row 0. Such a move is neither rows dropped at the end nor rows added at an edge.
    store.write([&] { store.operationLogs().put(undone); });
    EXPECT_EQ(changesOf(rows, reload), QStringList{"reset"});
    EXPECT_TRUE(rowOf(rows, 0)["undone"].toBool());
    // Nothing is awaited here, so the reset has to happen inside the setter itself. All records
    // succeeded, which leaves no row under "fail".
    EXPECT_EQ(changesOf(rows, [&] { model.setFilterStatus(QStringLiteral("fail")); }), QStringList{"reset"});
    EXPECT_EQ(qobject_cast<QAbstractItemModel *>(rows)->rowCount(), 0);
}

TEST_F(LogViewModelTest, ExportWritesTheLoadedRecordsAsQuotedCsv) {
    LogViewModel model;
    test::awaitTask(model.loadLogs());
    // With no records loaded the export still writes a file, holding just the header line.
    std::optional<QString> path = test::awaitTask(model.exportLogs(folder.path()));
    ASSERT_TRUE(path);
    EXPECT_TRUE(QFileInfo(*path).fileName().startsWith(QStringLiteral("logs_export_")));
    EXPECT_EQ(test::readFile(*path), "Time,RuleName,Action,Source,Destination,Status,Error\n");

    const DateTime at = DateTime::fromQDateTime(QDateTime(QDate(2026, 2, 7), QTime(9, 5, 3)));
    OperationLog quoted = put(QStringLiteral("say \"hi\""), true, at, ActionType::copyFile);
    OperationLog formula = put(QStringLiteral("=HYPERLINK(\"x\")"), false, at.addSecs(1));
    Store &store = DatabaseService::instance().store();
    formula.targetPath = QStringLiteral("/out/a.txt");
    formula.errorMessage = QStringLiteral("-disk full");
    // Stores the target and error under the id that put() returned, so the export sees one record
    // for this rule and not two.
    store.write([&] { store.operationLogs().put(formula); });
    test::awaitTask(model.loadLogs());
    path = test::awaitTask(model.exportLogs(folder.path()));
    ASSERT_TRUE(path);
    // Newest first, every field in quotes, and inner quotes doubled. A field that begins with "="
    // or "-" gets a leading apostrophe, so that a spreadsheet reads it as text and not as a
    // formula. The source path holds the same "=" but begins with "/", so it gets none.
    EXPECT_EQ(
        QString::fromUtf8(test::readFile(*path)),
        "Time,RuleName,Action,Source,Destination,Status,Error\n"
        "\"2026-02-07 09:05:04\",\"'=HYPERLINK(\"\"x\"\")\",\"moveFile\",\"/data/=HYPERLINK(\"\"x\"\").txt\","
        "\"/out/a.txt\",\"Fail\",\"'-disk full\"\n"
        "\"2026-02-07 09:05:03\",\"say \"\"hi\"\"\",\"copyFile\",\"/data/say "
        "\"\"hi\"\".txt\",\"\",\"Success\",\"\"\n");
    // A target folder that does not exist gives an empty result; the path is returned only after a
    // successful export.
    EXPECT_FALSE(test::awaitTask(model.exportLogs(folder.file(QStringLiteral("missing/folder")))));
    EXPECT_EQ(csvField(QStringLiteral("@SUM(A1)")), QStringLiteral("\"'@SUM(A1)\""));
    EXPECT_EQ(csvField(QStringLiteral("\tx")), QStringLiteral("\"'\tx\""));
}

TEST_F(LogViewModelTest, UndoOfARealMoveRestoresTheFileAndLeavesTheTasks) {
    const QString source = folder.write(QStringLiteral("in/report.pdf"), "pdf");
    Rule rule = test::makeRule(QStringLiteral("undo-me"), UserContext::kGuest);
    // The action's type is left at its default, which the undo message below shows to be moveFile.
    ActionItem move;
    move.destination = folder.mkdir(QStringLiteral("out"));
    rule.actions = {move};
    ExecuteRuleOptions options;
    options.uid = UserContext::kGuest;
    ASSERT_TRUE(test::awaitTask(RuleEngine::instance().executeRule(source, rule, options)).success);
    ASSERT_FALSE(QFileInfo::exists(source));

    LogViewModel model;
    test::awaitTask(model.loadLogs());
    ASSERT_EQ(model.rawLogCount(), 1);
    // A copy, not a reference: it keeps the state from before the undo. The second undo at the end
    // passes this stale copy, still marked as not undone, so the refusal cannot come from the
    // copy's own flag.
    const OperationLog record = model.logs().first();
    EXPECT_TRUE(model.canUndoLog(record));
    ExecutionTaskRepository tasks(DatabaseService::instance().store());
    TaskAudit audit;
    audit.taskId = QStringLiteral("task_undo");
    audit.uid = UserContext::kGuest;
    // The record's id appears twice, once as a number and once as a string, followed by an id that
    // belongs to no record here.
    audit.operationLogIdsJson = QStringLiteral("[%1, \"%1\", 99999]").arg(record.id);
    audit.executedStepCount = 3;
    tasks.saveTaskAudit(audit);

    ASSERT_TRUE(test::awaitTask(model.undoLog(record)));
    EXPECT_TRUE(QFileInfo::exists(source));
    // No load is asked for after the undo, so the model has to refresh its own list. The record
    // keeps its place in the log, marked as undone and with a later time.
    const OperationLog undone = model.logs().first();
    EXPECT_TRUE(undone.undone);
    EXPECT_GT(undone.timestamp, record.timestamp);
    EXPECT_TRUE(undone.message->startsWith(QStringLiteral("撤销操作: moveFile → ")));
    EXPECT_FALSE(model.canUndoLog(undone));
    const TaskAudit after = *tasks.getTaskAudit(QStringLiteral("task_undo"), UserContext::kGuest);
    // The undone record stays listed in the task. The number and the string become one id, the
    // unknown id is kept, and the step count saved as 3 now reads 2.
    EXPECT_EQ(tasks.readOperationLogIds(after), (std::vector<int64_t>{record.id, 99999}));
    EXPECT_EQ(after.executedStepCount, 2);

    // The engine leaves the restored file alone: a real-time event for it runs no rule.
    RuleEngine::instance().activate();
    // The same move under its own uuid. If the engine acted on the event, the report would leave
    // its source folder again.
    Rule live = rule;
    live.uuid = QStringLiteral("live-after-undo");
    live.triggers = {RuleTriggerType::onCreated};
    RuleRepository(DatabaseService::instance().store()).saveRule(live);
    test::awaitTask(RuleEngine::instance().process(source, RuleTriggerType::onCreated, UserContext::kGuest));
    // The engine and the store are shared by the whole process, so both the activation and the
    // saved rule are undone before the test goes on.
    RuleEngine::instance().deactivate();
    RuleRepository(DatabaseService::instance().store()).deleteRuleByUuid(live.uuid, UserContext::kGuest);
    EXPECT_TRUE(QFileInfo::exists(source));

    // A second undo of the same record is refused and changes nothing.
    EXPECT_FALSE(test::awaitTask(model.undoLog(record)));
    EXPECT_TRUE(QFileInfo::exists(source));
}

TEST_F(LogViewModelTest, TheDashboardCountsTodaySinceMidnightAndActiveUserRules) {
    DashboardViewModel dashboard;
    test::awaitTask(dashboard.loadDashboard());
    EXPECT_EQ(dashboard.totalCount(), 0);
    EXPECT_EQ(dashboard.todayCount(), 0);
    EXPECT_FALSE(dashboard.isLoading());

    // Today begins strictly after midnight: the record at exactly 00:00 is not counted, the one a
    // microsecond later is.
    put(QStringLiteral("at-midnight"), true, LogRepository::startOfToday());
    put(QStringLiteral("just-after"), false, LogRepository::startOfToday().addMicros(1));
    for (int i = 0; i < 9; ++i) {
        put(QStringLiteral("recent %1").arg(i), true, DateTime::now().addSecs(-i - 1));
    }
    QList<Rule> rules;
    for (const auto &[uuid, enabled, system] :
         {std::tuple{"on", true, false}, std::tuple{"off", false, false}, std::tuple{"sys", true, true}}) {
        Rule rule = test::makeRule(QString::fromLatin1(uuid), UserContext::kGuest);
        rule.isEnabled = enabled;
        rule.isSystemRule = system;
        rules.append(rule);
    }
    RuleRepository(DatabaseService::instance().store()).saveAllRules(rules);
    test::awaitTask(dashboard.loadDashboard());
    // The total is 2 + 9 = 11. Today leaves out the midnight record (10), the successes leave out
    // "just-after" (10), and the recent list stops at 8. Of the three rules only "on" is both
    // enabled and not a system rule.
    EXPECT_EQ(dashboard.totalCount(), 11);
    EXPECT_EQ(dashboard.todayCount(), 10);
    EXPECT_EQ(dashboard.successCount(), 10);
    EXPECT_EQ(dashboard.recentLogs().size(), 8);
    EXPECT_EQ(dashboard.activeRuleCount(), 1);
    // SetUp clears log records but not rules, so these would otherwise stay in the shared store
    // for later tests.
    for (const Rule &rule : rules) {
        RuleRepository(DatabaseService::instance().store()).deleteRuleByUuid(rule.uuid, UserContext::kGuest);
    }
}

} // namespace
