/*
 * Checks the log pages, the task audits and above all the rollback of a task. The fixture runs
 * real steps on files in an inbox, stores their logs and then saves an audit that lists the log
 * ids, which is what a rollback works from; the logs therefore have to exist before the audit.
 * Results are checked in the answer, on disk and in the stored attempts, audits and undone flags.
 * Two tests leave this pattern: one uses an executor with a slow undo to overlap two rollbacks,
 * the other runs a rule engine with a folder watcher.
 */
#include "tool_service_fixture.h"

#include "data/repositories/log_repository.h"
#include "data/repositories/execution_task_repository.h"
#include "data/repositories/rule_repository.h"
#include "services/engine/rule_engine.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace quillmarsh;

namespace {

// Collects one field from each step in order, so a whole column can be compared at once. It throws
// if the field is not a string.
std::vector<std::string> column(const ToolJson &steps, const char *key) {
    std::vector<std::string> values;
    for (const ToolJson &step : steps) {
        values.push_back(step[key].get<std::string>());
    }
    return values;
}

// Undoes a move after a short wait on the event loop, and only pretends to.
class WaitingMoveUndo : public StepHandlerGroup {
public:
    // No step types, so the group is registered for undoing moves and not for running any step.
    QList<ActionType> stepTypes() const override { return {}; }
    QCoro::Task<ActionResult> runStep(StepRequest) override { co_return ActionResult{}; }
    QList<ActionType> undoTypes() const override { return {ActionType::moveFile}; }
    QCoro::Task<UndoResult> undo(OperationLog) override {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(50);
        // Suspends the undo and gives control back to the event loop for about 50 ms, the window
        // in which a second request can arrive. No file is touched, so the paths in the log need
        // not exist.
        co_await timer;
        co_return UndoResult::succeeded(QStringLiteral("moved back"));
    }
};

class LogToolOperationsTest : public test::ToolServiceFixture {
protected:
    // The base class is built first, so files is ready here, as db is for the two repositories
    // below.
    LogToolOperationsTest() {
        inbox = files.mkdir("inbox");
        out = files.mkdir("out");
    }

    // Runs one real step on a file of the inbox and answers the id of its stored log.
    int64_t runStep(const QString &name, ActionType type, std::optional<QString> destination = std::nullopt,
                    std::optional<QString> renameTemplate = std::nullopt) {
        const QString path = files.write("inbox/" + name, "content of " + name.toUtf8());
        ActionItem action;
        action.type = type;
        action.destination = std::move(destination);
        action.renameTemplate = std::move(renameTemplate);
        Rule rule;
        rule.uuid = "rule-" + uid;
        rule.name = "Tidy";
        int64_t id = 0;
        // The record arrives as const, so a copy is passed to addLog. The id is written through a
        // captured reference, which stays valid because the chain is awaited before this method
        // returns. If nothing were logged, the id would stay 0.
        const LogCallback store = [&](const OperationLog &record) {
            OperationLog copy = record;
            id = logs.addLog(copy);
        };
        // All confirmations are given, and the chain runs under the fixture's uid, so the later
        // lookups of these logs by that user find them.
        test::awaitTask(ActionExecutor::instance().executeChainWithContext(
            path, {action}, rule, store, ExecutionContext::normal(McpExecutionConfirmations::all(), uid)));
        return id;
    }

    // Ties stored logs to a task: ids {4, 5} become the text "[4,5]". Callers choose the owner, to
    // test foreign tasks, and the rollback status, to imitate a rollback that was cut short.
    QString saveAudit(const QString &taskId, const std::vector<int64_t> &ids, const QString &owner,
                      const QString &rollbackStatus = QStringLiteral("not_started")) {
        TaskAudit audit;
        audit.rollbackStatus = rollbackStatus;
        audit.taskId = taskId;
        audit.uid = owner;
        audit.rollbackSupported = true;
        audit.operationLogIdsJson = QString::fromStdString(nlohmann::json(ids).dump());
        // The stray number 3 is there on purpose: reading the audit has to drop entries that are
        // not objects.
        audit.confirmReasonsJson = R"([{"code":"overwrite"},3])";
        audits.saveTaskAudit(audit);
        return taskId;
    }

    // Counts attempts by task alone, whoever asked for them, so a refused request can be shown to
    // have left no row.
    int attemptsOf(const QString &taskId) {
        return static_cast<int>(
            db.store().taskRollbackAttempts().count(SqlFilter().equals("taskId", taskId)));
    }

    // Counts the logs of the whole store, including the records a rollback writes that the user's
    // own list does not show.
    int64_t storedLogCount() { return db.store().operationLogs().count(SqlFilter()); }

    QString inbox;
    QString out;
    LogRepository logs{db.store()};
    ExecutionTaskRepository audits{db.store()};
};

} // namespace

TEST_F(LogToolOperationsTest, LogPagesAreBoundedAndTellWhetherMoreFollow) {
    for (int i = 0; i < 3; ++i) {
        OperationLog log;
        log.uid = uid;
        log.sourcePath = QString("/f%1").arg(i);
        logs.addLog(log);
    }
    struct Case {
        int64_t limit;
        int64_t offset;
        int64_t usedLimit;
        int64_t usedOffset;
        size_t count;
        bool hasMore;
    };
    // Limits are held between 1 and 200 and a negative offset becomes 0. More follows while offset
    // plus returned rows is below the total of 3: for {2, 1} that is 1 + 2 = 3, so no; for {1, 1}
    // it is 2, so yes.
    for (const Case &c : {Case{0, 0, 1, 0, 1, true}, Case{500, -5, 200, 0, 3, false},
                          Case{2, 1, 2, 1, 2, false}, Case{1, 1, 1, 1, 1, true}}) {
        SCOPED_TRACE(c.limit);
        const ToolJson page = test::awaitTask(tools.listLogs(c.limit, c.offset));
        EXPECT_EQ(page["total"], 3);
        EXPECT_EQ(page["offset"], c.usedOffset);
        EXPECT_EQ(page["limit"], c.usedLimit);
        EXPECT_EQ(page["has_more"], c.hasMore);
        EXPECT_EQ(page["logs"].size(), c.count);
    }
    // The log added last is "/f2", so the newest entry leads the page.
    EXPECT_EQ(test::awaitTask(tools.listLogs(1, 0))["logs"][0]["source_path"], "/f2");
}

TEST_F(LogToolOperationsTest, TaskAuditsAreTheUsersOwn) {
    // No logs with ids 4 and 5 are stored here; the audit gives back the ids it was saved with.
    saveAudit("task-mine", {4, 5}, uid);
    saveAudit("task-theirs", {}, "someone-else");
    const ToolJson task = test::awaitTask(tools.getTaskAudit("task-mine"))["task"];
    EXPECT_EQ(task["task_id"], "task-mine");
    EXPECT_EQ(task["operation_log_ids"].dump(), "[4,5]");
    // The number is gone, and the entry that had only a code is completed with a level, an empty
    // summary and the explicit confirm flag.
    EXPECT_EQ(task["confirm_reasons"].dump(),
              R"([{"code":"overwrite","level":"medium","summary":"","requires_explicit_confirm":true}])");
    // A time that was not set is left out of the answer instead of appearing as null.
    EXPECT_FALSE(task.contains("started_at"));
    EXPECT_EQ(task.items().begin().key(), "status");
    // Another user's task reads like one that does not exist, and the rollback is refused before
    // any attempt is recorded.
    const QString notFound = "404 Err_TaskNotFound task_id does not exist.";
    EXPECT_EQ(refusalOf(tools.getTaskAudit("task-theirs")), notFound);
    EXPECT_EQ(refusalOf(tools.rollbackTask("task-theirs", confirmed())), notFound);
    EXPECT_EQ(attemptsOf("task-theirs"), 0);
}

TEST_F(LogToolOperationsTest, RollbackUndoesRealStepsLastFirstAndOnlyOnce) {
    const int64_t move = runStep("a.txt", ActionType::moveFile, out);
    const int64_t deletion = runStep("b.txt", ActionType::deleteFile);
    const int64_t rename =
        runStep("c.txt", ActionType::renameFile, std::nullopt, QString("renamed_{FileName}"));
    // Preconditions: without a real move and a real rename, the file checks after the rollback
    // would prove nothing.
    ASSERT_TRUE(QFile::exists(out + "/a.txt"));
    ASSERT_FALSE(QFile::exists(inbox + "/c.txt"));
    // No log has the id 999999. It is passed over and does not count as a step, hence the
    // step_count of 3 below.
    const QString task = saveAudit("task-1", {move, deletion, rename, 999999}, uid);
    const int64_t logsBefore = storedLogCount();

    // The missing confirm is noticed before an attempt is stored, so the count stays 0.
    EXPECT_EQ(refusalOf(tools.rollbackTask(task, {})),
              "403 ROLLBACK_CONFIRM_REQUIRED Rollback requires --confirm");
    EXPECT_EQ(attemptsOf(task), 0);

    const ToolJson answer = test::awaitTask(tools.rollbackTask(task, confirmed()));
    EXPECT_EQ(answer["tool_id"], "actions.rollback_task");
    EXPECT_EQ(answer["status"], "rolled_back");
    EXPECT_EQ(answer["message"], "Rollback result generated.");
    const ToolJson result = answer["data"];
    // The summary and the status answer different questions: one of three steps was skipped, so
    // the summary is "partial", but none failed, so the task still ends as "rolled_back".
    EXPECT_EQ(result["rollback_summary"], "partial");
    EXPECT_EQ(result["step_count"], 3);
    EXPECT_EQ(result["succeeded_step_count"], 2);
    EXPECT_EQ(result["skipped_step_count"], 1);
    EXPECT_FALSE(result.contains("latest_error_message"));
    // The audit lists move, delete, rename; the undo goes through them backwards, so that later
    // changes are taken back before earlier ones.
    EXPECT_EQ(column(result["steps"], "action_type"),
              (std::vector<std::string>{"renameFile", "deleteFile", "moveFile"}));
    EXPECT_EQ(column(result["steps"], "result_status"),
              (std::vector<std::string>{"succeeded", "skipped", "succeeded"}));
    EXPECT_EQ(column(result["steps"], "restore_strategy"),
              (std::vector<std::string>{"undo_operation", "not_supported", "undo_operation"}));
    EXPECT_EQ(result["steps"][1]["message"], "This action does not support automatic task-level rollback.");
    const QString attemptId = QString::fromStdString(result["rollback_attempt_id"]);
    EXPECT_TRUE(QRegularExpression("^rba_[0-9a-f]{32}$").match(attemptId).hasMatch())
        << attemptId.toStdString();

    // Files are back; the attempt, the audit and the undone logs are stored.
    EXPECT_TRUE(QFile::exists(inbox + "/a.txt"));
    EXPECT_FALSE(QFile::exists(out + "/a.txt"));
    EXPECT_TRUE(QFile::exists(inbox + "/c.txt"));
    // The deleted file stays gone, as its step was skipped and not undone.
    EXPECT_FALSE(QFile::exists(inbox + "/b.txt"));
    const TaskRollbackAttempt attempt =
        *db.store().taskRollbackAttempts().first(SqlFilter().equals("rollbackAttemptId", attemptId));
    EXPECT_EQ(attempt.status, "rolled_back");
    // The request id links the stored attempt to the answer the caller received.
    EXPECT_EQ(attempt.requestId.toStdString(), answer["request_id"].get<std::string>());
    EXPECT_EQ(attempt.uid, std::nullopt);
    const TaskAudit audit = *audits.getTaskAudit(task, uid);
    EXPECT_EQ(audit.rollbackStatus, "rolled_back");
    EXPECT_EQ(audit.rollbackSummary, "partial");
    // Only steps that were really undone carry the flag; the skipped delete keeps it unset.
    EXPECT_TRUE(logs.getLogsByIds({move}, uid).value(0).undone);
    EXPECT_FALSE(logs.getLogsByIds({deletion}, uid).value(0).undone);
    // One start record and one per undone step, none of them in the user's log.
    EXPECT_EQ(storedLogCount(), logsBefore + 3);
    EXPECT_EQ(test::awaitTask(tools.listLogs(10, 0))["total"], 3);

    // A second rollback changes nothing and answers the stored result.
    const ToolJson again = test::awaitTask(tools.rollbackTask(task, confirmed()));
    EXPECT_EQ(again["status"], "rolled_back");
    EXPECT_EQ(again["message"], "Task already rolled back; nothing changed.");
    // Equal data includes the same rollback_attempt_id, so this is the first attempt read back and
    // not a new one.
    EXPECT_EQ(again["data"], result);
    EXPECT_EQ(attemptsOf(task), 1);
    EXPECT_EQ(storedLogCount(), logsBefore + 3);
    EXPECT_TRUE(QFile::exists(inbox + "/a.txt"));
}

TEST_F(LogToolOperationsTest, AStepThatFailedIsRetriedWhileUndoneStepsCountAsDone) {
    const int64_t kept = runStep("d.txt", ActionType::moveFile, out);
    const int64_t lost = runStep("e.txt", ActionType::moveFile, out);
    // Takes away the moved file, so the undo of this one step has nothing to move back and must
    // fail.
    ASSERT_TRUE(QFile::remove(out + "/e.txt"));
    const QString task = saveAudit("task-2", {kept, lost}, uid);

    const ToolJson first = test::awaitTask(tools.rollbackTask(task, confirmed()))["data"];
    EXPECT_EQ(first["rollback_status"], "partial_rolled_back");
    EXPECT_EQ(first["latest_error_message"], ("Target file does not exist: " + out + "/e.txt").toStdString());
    // Steps are listed last first, so index 0 is the failed e.txt and index 1 is d.txt.
    EXPECT_EQ(first["steps"][0]["error"]["message"], first["latest_error_message"]);
    EXPECT_TRUE(QFile::exists(inbox + "/d.txt"));

    // A partly rolled back task may be tried again. The step for e.txt is attempted and fails once
    // more; the step for d.txt is not repeated but counts as succeeded.
    const ToolJson second = test::awaitTask(tools.rollbackTask(task, confirmed()))["data"];
    EXPECT_EQ(second["rollback_status"], "partial_rolled_back");
    EXPECT_EQ(second["rollback_summary"], "partial");
    EXPECT_EQ(column(second["steps"], "result_status"), (std::vector<std::string>{"failed", "succeeded"}));
    EXPECT_EQ(second["steps"][1]["message"], "Already undone.");
    EXPECT_TRUE(QFile::exists(inbox + "/d.txt"));
    // Each try is an attempt of its own, in contrast to a task that is fully rolled back, where a
    // repeat adds none.
    EXPECT_EQ(attemptsOf(task), 2);

    // The run log's undo refuses the undone record as well.
    const UndoResult undo =
        test::awaitTask(ActionExecutor::instance().undoOperation(logs.getLogsByIds({kept}, uid)[0]));
    EXPECT_FALSE(undo.success);
    EXPECT_EQ(undo.resultMessage, "This operation does not support undo: moveFile");
}

TEST_F(LogToolOperationsTest, UndoneStepsAndUndosWithNothingToDoEndTheTaskRolledBack) {
    // A rollback killed after its last undo: every step is undone, the audit still "rolling_back".
    const int64_t moved = runStep("f.txt", ActionType::moveFile, out);
    // Undoes the move through the executor directly, without a task rollback; the flag is then set
    // by hand in the next step.
    ASSERT_TRUE(test::awaitTask(ActionExecutor::instance().undoOperation(logs.getLogsByIds({moved}, uid)[0]))
                    .success);
    logs.markUndone(moved);
    // An extraction into a folder that was there, which put nothing into it; the folder is gone since.
    OperationLog extraction;
    extraction.uid = uid;
    extraction.actionType = ActionType::unzip;
    extraction.sourcePath = inbox + "/empty.zip";
    extraction.targetPath = inbox + "/empty";
    // Nothing created and nothing replaced, and the folder was there before, so there is nothing
    // to take back. Neither the archive nor the folder exists on disk.
    extraction.undoMeta = R"({"folderExisted":true,"created":[],"replaced":[]})";
    const int64_t unzipped = logs.addLog(extraction);
    struct Case {
        const char *task;
        std::vector<int64_t> ids;
    };
    // Each case has its own task id and starts from "rolling_back". A step undone earlier and an
    // undo with nothing to do both count as succeeded, so the summary is "full" and the count
    // equals the number of ids.
    for (const Case &c : {Case{"task-undone", {moved}}, Case{"task-placed-nothing", {unzipped}},
                          Case{"task-both", {moved, unzipped}}}) {
        SCOPED_TRACE(c.task);
        const QString task = saveAudit(c.task, c.ids, uid, "rolling_back");
        const ToolJson answer = test::awaitTask(tools.rollbackTask(task, confirmed()));
        EXPECT_EQ(answer["status"], "rolled_back") << answer.dump();
        EXPECT_EQ(answer["data"]["rollback_summary"], "full");
        EXPECT_EQ(answer["data"]["succeeded_step_count"], c.ids.size());
    }
    EXPECT_TRUE(QFile::exists(inbox + "/f.txt"));
}

TEST_F(LogToolOperationsTest, ARollbackOfATaskWhoseRollbackRunsIsRefused) {
    // An executor whose move undo waits on the loop, so that the first rollback is still
    // running when the second one arrives.
    ActionExecutor gated;
    // A separate executor gets the slow undo, which leaves the shared instance used by the other
    // tests unchanged.
    gated.addHandlerGroup(std::make_unique<WaitingMoveUndo>());
    ExecutionTaskService slowTasks(db.store(), gated, test::processServices().ruleEngine());
    OperationLog moved;
    moved.uid = uid;
    moved.sourcePath = "/in/x";
    moved.targetPath = "/out/x";
    const int64_t id = logs.addLog(moved);
    const QString task = saveAudit("task-3", {id}, uid);

    // A QCoro task starts running when it is called, so the first rollback is already under way
    // and waiting on the timer when the second request is made.
    QCoro::Task<TaskRollbackOutcome> running = slowTasks.rollbackTask("r1", task);
    try {
        test::awaitTask(slowTasks.rollbackTask("r2", task));
        FAIL() << "a second rollback ran";
    } catch (const McpToolException &error) {
        // Refused as a conflict with status 409 and not queued behind the running one.
        EXPECT_EQ(error.statusCode(), 409);
        EXPECT_EQ(error.code() + " " + error.message(),
                  "Err_TaskBusy A rollback of this task is already running.");
    }
    // The first rollback is awaited to its end here, while the executor and the service it uses
    // are still alive.
    EXPECT_EQ(test::awaitTask(std::move(running)).result["rollback_status"], "rolled_back");
    // Only the first request left an attempt; the refused one was turned away before storing any.
    EXPECT_EQ(attemptsOf(task), 1);

    // A "rolling_back" left behind by a failed rollback is no running one: it is tried again.
    const std::vector<int64_t> none;
    const QString empty = saveAudit("task-empty", none, uid, "rolling_back");
    const ToolJson nothing = test::awaitTask(tools.rollbackTask(empty, confirmed()))["data"];
    // With no steps to undo the outcome is "not_supported", although the audit itself says that
    // rollback is supported. The attempt is recorded all the same.
    EXPECT_EQ(nothing["rollback_status"], "not_supported");
    EXPECT_EQ(nothing["rollback_summary"], "none");
    EXPECT_EQ(nothing["steps"].size(), 0u);
    EXPECT_EQ(attemptsOf(empty), 1);
}

TEST_F(LogToolOperationsTest, ARolledBackFileIsNotTakenAgainByTheRuleWatchingItsFolder) {
    Rule rule;
    rule.uuid = ToolService::_newUuid();
    rule.uid = uid;
    rule.name = QStringLiteral("Watched");
    rule.sourceDirs = {inbox};
    rule.triggerMode = QStringLiteral("event");
    // The rule reacts to files that appear or change in the inbox, which is just what a rollback
    // causes when it puts the file back.
    rule.triggers = {RuleTriggerType::onCreated, RuleTriggerType::onModified};
    ActionItem move;
    move.type = ActionType::moveFile;
    move.destination = out;
    rule.actions = {move};
    RuleRepository(db.store()).saveRule(rule);
    const QString file = files.write("inbox/report.txt", "q3");
    // The run goes through the tool, so the audit and its task id are written by the execution and
    // not by saveAudit.
    const ToolJson executed = test::awaitTask(tools.execute(file, rule.uuid, McpExecutionConfirmations::all()));
    ASSERT_TRUE(executed["executed"].get<bool>()) << executed.dump();
    ASSERT_TRUE(QFile::exists(out + "/report.txt"));

    // The user's automation runs as after a sign-in: the engine takes the watcher's events.
    RuleEngine &engine = test::processServices().ruleEngine();
    engine.activate();
    MonitorSettings quick;
    // Checks every 20 ms whether a file has settled, so the watcher would react well within the
    // wait below.
    quick.stableCheckIntervalMs = 20;
    MonitorService watcher(
        db.store(), watchdog,
        [&engine](QString path, RuleTriggerType trigger, std::optional<QString> owner) {
            return engine.process(std::move(path), trigger, std::move(owner));
        },
        nullptr, quick);
    test::awaitTask(watcher.init());
    // The rollback must not start before the folder is watched, or the returning file would go
    // unnoticed and the test would pass for the wrong reason.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.isWatching(inbox); }, 15000));

    const QString task = QString::fromStdString(executed["task_id"].get<std::string>());
    EXPECT_EQ(test::awaitTask(tools.rollbackTask(task, confirmed()))["status"], "rolled_back");
    // Long enough for the watcher to hand the restored file over and the rule to run.
    const bool takenAgain = QTest::qWaitFor([&] { return !QFile::exists(file); }, 3000);
    // Watcher and engine are stopped before the checks, because the engine belongs to the
    // process-wide services and would otherwise stay active for other tests.
    watcher.dispose();
    engine.deactivate();
    EXPECT_FALSE(takenAgain);
    EXPECT_EQ(test::readFile(file), "q3");
    EXPECT_FALSE(QFile::exists(out + "/report.txt"));
}
