/*
 * Drives the action executor with plain file steps registered by the fixture; the product's
 * built-in steps serve the dry runs alone. In a chain each step works on the path the step before
 * it returned, and log records go to a callback that the test supplies. The checks cover which
 * steps end a chain, how failures and refusals are recorded, how the loop fuse holds back freshly
 * produced paths, and how undo answers. Time comes from a clock the tests move by hand, so nothing
 * has to wait.
 */
#include "services/actions/action_error.h"
#include "services/actions/action_executor.h"

#include "data/repositories/log_repository.h"
#include "data/services/database_service.h"
#include "platform/path_rules.h"
#include "support/await_task.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace quillmarsh;
using quillmarsh::test::awaitTask;
using quillmarsh::test::TempFolder;

namespace {

// Developer lines written while a test runs.
QStringList &debugLines() {
    // A Qt message handler is a plain function and cannot reach the fixture, so the lines live in
    // one list for the whole process; the fixture empties it before each test.
    static QStringList lines;
    return lines;
}

void captureDebug(QtMsgType, const QMessageLogContext &, const QString &message) {
    debugLines() << message;
}

bool logged(const QString &needle) {
    return std::any_of(debugLines().cbegin(), debugLines().cend(),
                       [&](const QString &line) { return line.contains(needle); });
}

// Plain file steps with which the frame is exercised: move, copy, rename (to the template),
// delete (guarded by allow_destructive), unzip (leaves the archive) and compress ({"fail":true}
// raises). Every call is noted.
class FileSteps : public StepHandlerGroup {
public:
    explicit FileSteps(ActionExecutor &executor, QList<std::pair<ActionType, QString>> &calls)
        : executor_(executor), calls_(calls) {}

    QList<ActionType> stepTypes() const override {
        return {ActionType::moveFile,   ActionType::copyFile, ActionType::renameFile,
                ActionType::deleteFile, ActionType::unzip,    ActionType::compress};
    }
    QList<ActionType> undoTypes() const override { return {ActionType::moveFile, ActionType::copyFile}; }

    QCoro::Task<ActionResult> runStep(StepRequest request) override {
        const ActionType type = request.action.type;
        // Noted before any work is done, so a step that is refused or raises still counts as
        // called. An empty list therefore means that the executor never reached the handler.
        calls_.append({type, request.path});
        switch (type) {
        case ActionType::moveFile:
        case ActionType::copyFile:
            co_return ActionResult::done(transfer(request, type == ActionType::copyFile));
        case ActionType::renameFile: {
            const QString target =
                path_rules::join(path_rules::parent(request.path), *request.action.renameTemplate);
            QFile::rename(request.path, target);
            co_return ActionResult::done(produced(request, target));
        }
        case ActionType::deleteFile:
            // Raises when the flag is not granted, so it has to come before the removal; a refused
            // delete leaves the file and writes no success record.
            request.context.mcpConfirmations().require(McpExecutionConfirmations::Flag::allowDestructive,
                                                       "delete action");
            QFile::remove(request.path);
            request.log(request.record(type));
            co_return ActionResult::done(std::nullopt);
        case ActionType::compress:
            if (request.params && request.params->value("fail", false)) {
                throw ActionError("compress broke");
            }
            break;
        default:
            break;
        }
        // An unzip, or a compress that does not fail, hands the path on unchanged, so the next
        // step works on the same file.
        co_return ActionResult::done(request.path);
    }

    // Moves no file: a move answers with the record's source path, and a copy raises so that a
    // test can see what the executor makes of the exception.
    QCoro::Task<UndoResult> undo(OperationLog record) override {
        if (record.actionType == ActionType::copyFile) {
            throw ActionError("copy is stuck");
        }
        co_return UndoResult::succeeded("moved back", record.sourcePath);
    }

private:
    QString transfer(const StepRequest &request, bool copy) {
        const QString target =
            path_rules::join(*request.action.destination, path_rules::baseName(request.path));
        // Neither QFile::copy nor QFile::rename creates the target folder, so it is made first.
        QDir().mkpath(*request.action.destination);
        copy ? QFile::copy(request.path, target) : QFile::rename(request.path, target);
        return produced(request, target);
    }

    QString produced(const StepRequest &request, const QString &target) {
        // Marks the target as made by the executor itself; the loop fuse later knows the path by
        // this mark and stops a new chain on it.
        executor_.recordFingerprint(target);
        OperationLog record = request.record(request.action.type);
        record.targetPath = target;
        request.log(record);
        return target;
    }

    ActionExecutor &executor_;
    QList<std::pair<ActionType, QString>> &calls_;
};

ActionItem step(ActionType type, std::optional<QString> destination = {},
                std::optional<QString> params = {}) {
    ActionItem action;
    action.type = type;
    action.destination = std::move(destination);
    action.params = std::move(params);
    return action;
}

ActionItem renameTo(const QString &name) {
    ActionItem action = step(ActionType::renameFile);
    action.renameTemplate = name;
    return action;
}

class ActionExecutorTest : public ::testing::Test {
protected:
    // The clock reads elapsedMs at each call, so a test moves time on by setting that field. The
    // start stays fixed, which lets a test work out the exact trigger time of the fuse.
    ActionExecutorTest() : executor([this] { return start.addMSecs(elapsedMs); }) {
        executor.addHandlerGroup(std::make_unique<FileSteps>(executor, calls));
        rule.name = "Sort invoices";
        rule.uuid = "rule-1";
        debugLines().clear();
        // The former handler is kept for the destructor to put back; otherwise messages after the
        // test would still end up in this list.
        previousHandler = qInstallMessageHandler(captureDebug);
    }
    ~ActionExecutorTest() override { qInstallMessageHandler(previousHandler); }

    QString run(const QString &path, const QList<ActionItem> &actions,
                ExecutionContext context = ExecutionContext::uiExecution(QString("u-1"))) {
        return awaitTask(executor.executeChainWithContext(
            path, actions, rule, [this](const OperationLog &record) { records.append(record); }, context));
    }

    QList<ActionType> calledTypes() const {
        QList<ActionType> types;
        for (const auto &call : calls) {
            types << call.first;
        }
        return types;
    }

    TempFolder folder;
    DateTime start = DateTime::now();
    int64_t elapsedMs = 0;
    // The handler group inside the executor holds a reference to this list, so it is declared
    // before the executor and destroyed after it.
    QList<std::pair<ActionType, QString>> calls;
    ActionExecutor executor;
    Rule rule;
    QList<OperationLog> records;
    QtMessageHandler previousHandler = nullptr;
};

} // namespace

TEST_F(ActionExecutorTest, CopyThenRenameRenamesTheCopyAndStampsTheUid) {
    const QString source = folder.write("in/a.txt", "x");
    const QString out = folder.file("out");

    // The copy returns out/a.txt and the rename turns that into out/b.txt, so in/a.txt is never
    // touched by the second step.
    EXPECT_EQ(run(source, {step(ActionType::copyFile, out), renameTo("b.txt")}), out + "/b.txt");

    EXPECT_TRUE(QFile::exists(source));
    EXPECT_TRUE(QFile::exists(out + "/b.txt"));
    ASSERT_EQ(calls.size(), 2);
    // The copy was produced a moment ago by this very run; the fuse lets the rename through.
    EXPECT_EQ(calls[1], std::make_pair(ActionType::renameFile, out + "/a.txt"));
    ASSERT_EQ(records.size(), 2);
    for (const OperationLog &record : records) {
        EXPECT_EQ(record.uid, QString("u-1"));
        EXPECT_EQ(record.ruleUuid, "rule-1");
    }
    EXPECT_TRUE(executor.loopFuse().fuseLogs().empty());
}

TEST_F(ActionExecutorTest, MoveThenRenameStopsAfterTheMove) {
    const QString source = folder.write("in/a.txt");
    const QString out = folder.file("out");

    // A move is terminal, unlike a copy: the chain ends there and answers with the moved path, not
    // the renamed one.
    EXPECT_EQ(run(source, {step(ActionType::moveFile, out), renameTo("b.txt")}), out + "/a.txt");

    EXPECT_EQ(calledTypes(), QList<ActionType>{ActionType::moveFile});
    EXPECT_TRUE(logged("Terminal action completed, subsequent actions skipped"));
}

TEST_F(ActionExecutorTest, UnzipThatDeletesItsArchiveEndsTheChainElseTheArchivePathGoesOn) {
    const QString archive = folder.write("in/photos.zip");
    const ActionItem remove = step(ActionType::deleteFile);

    // The handler here leaves the archive in place, so it is the parameter "delete" alone that
    // ends the chain. With "keep" the archive's path goes on and the delete step removes it.
    run(archive, {step(ActionType::unzip, {}, R"({"postAction":"delete"})"), remove});
    EXPECT_EQ(calledTypes(), QList<ActionType>{ActionType::unzip});
    EXPECT_TRUE(logged("Action short-circuited: unzip"));

    calls.clear();
    run(archive, {step(ActionType::unzip, {}, R"({"postAction":"keep"})"), remove});
    EXPECT_EQ(calledTypes(), (QList<ActionType>{ActionType::unzip, ActionType::deleteFile}));
    EXPECT_EQ(calls[1].second, archive);
    EXPECT_FALSE(QFile::exists(archive));
}

TEST_F(ActionExecutorTest, AFailedStepIsRecordedWithTheHintOnlyAfterEarlierSteps) {
    const struct {
        bool afterCopy;
        const char *errorMessage;
    } cases[] = {
        {false, "Exception: compress broke"},
        {true, "Exception: compress broke\n\nHint: previous actions have been executed, can be undone in "
               "operation log."},
    };
    for (const auto &c : cases) {
        records.clear();
        debugLines().clear();
        const QString source = folder.write(c.afterCopy ? "in/second.txt" : "in/first.txt");
        QList<ActionItem> actions{step(ActionType::compress, {}, R"({"fail":true})")};
        if (c.afterCopy) {
            actions.prepend(step(ActionType::copyFile, folder.file("out")));
        }

        EXPECT_THROW(run(source, actions), ActionError);

        ASSERT_FALSE(records.isEmpty());
        const OperationLog &failure = records.last();
        EXPECT_FALSE(failure.success);
        EXPECT_EQ(failure.actionType, ActionType::compress);
        // The record names the path the failed step worked on: after the copy that is
        // out/second.txt, not the file with which the chain began.
        EXPECT_EQ(failure.sourcePath, c.afterCopy ? folder.file("out/second.txt") : source);
        EXPECT_EQ(failure.errorMessage, QString::fromUtf8(c.errorMessage));
        EXPECT_EQ(failure.uid, QString("u-1"));
        EXPECT_FALSE(failure.targetPath || failure.message || failure.undoMeta);
        // One check covers both rows: the line must appear when a copy came first and must be
        // absent when the very first step fails.
        EXPECT_EQ(logged("Action chain interrupted at step 2, first 1 steps executed and can be undone"),
                  c.afterCopy);
    }
}

TEST_F(ActionExecutorTest, ARefusedStepChangesNothingAndIsRecordedWithThePolicyText) {
    const QString source = folder.write("in/a.txt");
    // Only the first of the five confirmations is given, so the delete step still lacks
    // allow_destructive, the one named in the recorded text.
    const McpExecutionConfirmations onlyOverwrite{true, false, false, false, false};

    EXPECT_THROW(run(source, {step(ActionType::deleteFile)},
                     ExecutionContext::normal(onlyOverwrite, QString("agent"))),
                 McpPolicyDeniedError);

    EXPECT_TRUE(QFile::exists(source));
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].errorMessage,
              "Exception: MCP Policy Denied: delete action requires allow_destructive=true");
    EXPECT_EQ(records[0].uid, QString("agent"));
}

TEST_F(ActionExecutorTest, ALockedFileFailsTheStepBeforeItRuns) {
    const QString budget = folder.write("in/Budget.xlsx");
    // An office program keeps such a lock file beside a document while it is open; its name is
    // built from the document's name.
    folder.write("in/.~lock.Budget.xlsx#");

    EXPECT_TRUE(awaitTask(executor.isFileLocked(budget)));
    EXPECT_THROW(run(budget, {step(ActionType::moveFile, folder.file("out"))}), ActionError);

    // The lock is checked before the handler is called, whereas a policy refusal comes from inside
    // the handler, after the call was noted.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(QFile::exists(budget));
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].errorMessage, "Exception: File locked or being edited (Office Guard)");
    EXPECT_FALSE(awaitTask(executor.isFileLocked(folder.write("in/free.txt"))));
}

TEST_F(ActionExecutorTest, TheFuseStopsASecondChainOnAFreshlyProducedPathForFiveSeconds) {
    const QString out = folder.file("out");
    const QString produced = run(folder.write("in/a.txt"), {step(ActionType::moveFile, out)});
    records.clear();
    calls.clear();

    // Three seconds after the move, out/a.txt is still within the five seconds of the fuse. The
    // chain gives the path back unchanged, with no step and no record; the fuse log alone shows
    // that it was stopped.
    elapsedMs = 3000;
    EXPECT_EQ(run(produced, {renameTo("b.txt")}), produced);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(records.isEmpty());
    ASSERT_EQ(executor.loopFuse().fuseLogs().size(), 1u);
    const FuseLog &trip = executor.loopFuse().fuseLogs().front();
    EXPECT_EQ(trip.path, produced);
    EXPECT_EQ(trip.toString(), "FuseLog(path: " + produced + ", ruleName: Sort invoices, triggerTime: " +
                                   start.addMSecs(3000).toLocal().toIso8601String() + ")");

    executor.cleanUpFingerprints(); // younger than 5 s: kept
    EXPECT_EQ(executor.loopFuse().fingerprintCount(), 1);

    // Six seconds after the move the mark no longer holds. Had the stop at 3000 renewed it, only
    // three seconds would have passed and the rename would be stopped again.
    elapsedMs = 6000;
    EXPECT_EQ(run(produced, {renameTo("b.txt")}), out + "/b.txt");
    EXPECT_EQ(records.size(), 1);

    // The rename marked out/b.txt at 6000, so at 12000 that mark is six seconds old and the
    // clean-up leaves none.
    elapsedMs = 12000;
    executor.cleanUpFingerprints();
    EXPECT_EQ(executor.loopFuse().fingerprintCount(), 0);
}

TEST_F(ActionExecutorTest, AMissingFileSkipsEveryStepSilently) {
    const QString gone = folder.file("in/gone.txt");
    EXPECT_EQ(run(gone, {step(ActionType::moveFile, folder.file("out")), renameTo("b.txt")}), gone);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(records.isEmpty());
}

TEST_F(ActionExecutorTest, InterceptRecordsTheBlockAndRollbackDoesNothing) {
    const QString file = folder.write("in/a.txt");
    // Neither type has a handler in the fixture: the executor deals with both itself and passes
    // the path on. The warning from the rollback shows that the intercept before it did not end
    // the chain.
    EXPECT_EQ(run(file, {step(ActionType::intercept), step(ActionType::rollback)}), file);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].actionType, ActionType::intercept);
    EXPECT_EQ(records[0].targetPath, file);
    EXPECT_EQ(records[0].message, QString("Protection rule intercept"));
    EXPECT_TRUE(logged("Warning: rollback action should not be executed through executeChain"));
}

TEST_F(ActionExecutorTest, DryRunReportsProjectionsWithoutTouchingAnything) {
    const QString report = folder.write("in/report.pdf");
    // This archive takes the name the compress step would choose, so the projection has to move on
    // to report(1).zip.
    folder.write("in/report.zip");
    const QString out = folder.file("out");
    // The projections are the product's own step groups' answers, the code beside each step.
    ActionExecutor productExecutor;
    installBuiltInStepHandlers(productExecutor);
    const auto dryRun = [&](const QList<ActionItem> &actions) {
        return awaitTask(productExecutor.dryRun(report, actions, rule));
    };

    EXPECT_EQ(dryRun({step(ActionType::copyFile, out, R"({"subPath":"{Extension}"})"),
                      step(ActionType::deleteFile)}),
              (QStringList{"[Dry Run] copyFile: " + report + " → " + out + "/pdf/report.pdf",
                           // The projected copy does not exist, so the next step has nothing to work on.
                           "[Dry Run] deleteFile: " + out + "/pdf/report.pdf → (terminal action)"}));
    // The projected archive is never written, so the rename finds no file at that path and is
    // reported as terminal instead of with a target.
    EXPECT_EQ(
        dryRun({step(ActionType::compress), renameTo("x.zip")}),
        (QStringList{"[Dry Run] compress: " + report + " → " + folder.file("in/report(1).zip"),
                     "[Dry Run] renameFile: " + folder.file("in/report(1).zip") + " → (terminal action)"}));
    EXPECT_EQ(dryRun({step(ActionType::deleteFile), renameTo("x.pdf")}),
              QStringList{"[Dry Run] deleteFile: " + report + " → (terminal action)"});
    // The move would refuse "../up", but the projected in/x.pdf does not exist, so its subPath is
    // never looked at. As the first step, on the real file, the same move gives the error line
    // below.
    EXPECT_EQ(dryRun({renameTo("x.pdf"), step(ActionType::moveFile, out, R"({"subPath":"../up"})")}),
              (QStringList{"[Dry Run] renameFile: " + report + " → " + folder.file("in/x.pdf"),
                           "[Dry Run] moveFile: " + folder.file("in/x.pdf") + " → (terminal action)"}));
    EXPECT_EQ(dryRun({step(ActionType::moveFile, out, R"({"subPath":"../up"})")}),
              QStringList{"[Dry Run] Error: moveFile - Exception: subPath 不能包含上级目录"});

    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(records.isEmpty());
    // The copy and the move would have had to create this folder, so its absence shows that the
    // steps were only projected.
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(ActionExecutorTest, UndoAnswersForUnsupportedRecordsAndNeverRaises) {
    OperationLog record;
    record.actionType = ActionType::deleteFile;
    record.sourcePath = "/in/a.txt";
    EXPECT_EQ(awaitTask(executor.undoOperation(record)).resultMessage,
              "This operation does not support undo: deleteFile");

    record.actionType = ActionType::moveFile;
    record.success = false;
    // A move can be undone, but the record of a failed one gets the same answer as a type without
    // undo.
    const UndoResult failedMove = awaitTask(executor.undoOperation(record));
    EXPECT_FALSE(failedMove.success);
    EXPECT_EQ(failedMove.resultMessage, "This operation does not support undo: moveFile");

    record.success = true;
    const UndoResult moved = awaitTask(executor.undoOperation(record));
    EXPECT_TRUE(moved.success);
    EXPECT_EQ(moved.restoredPath, QString("/in/a.txt"));

    record.actionType = ActionType::copyFile;
    EXPECT_EQ(awaitTask(executor.undoOperation(record)).resultMessage,
              "Undo failed: Exception: copy is stuck");

    record.actionType = ActionType::compress; // no group undoes it here
    // Compress passes the check for supported types and fails only when a handler is looked for,
    // so the text differs from the one for deleteFile.
    EXPECT_EQ(awaitTask(executor.undoOperation(record)).resultMessage,
              "Undo failed: Exception: No undo handler for action type: compress");
}

TEST_F(ActionExecutorTest, RecordsReachTheRunLogThroughTheLogRepository) {
    DatabaseService database;
    database.init();
    LogRepository logs(database.store());
    const QString source = folder.write("in/a.txt");
    // The record arrives as const, so a copy is handed to the repository. The repository is
    // captured by reference, which holds because the chain is awaited before it goes out of scope.
    const LogCallback store = [&logs](const OperationLog &record) {
        OperationLog stored = record;
        logs.addLog(stored);
    };

    EXPECT_THROW(awaitTask(executor.executeChainWithContext(
                     source,
                     {step(ActionType::copyFile, folder.file("out")),
                      step(ActionType::compress, {}, R"({"fail":true})")},
                     rule, store, ExecutionContext::uiExecution(QString("u-9")))),
                 ActionError);

    // Asking by the uid of the context shows that the stamp reached the store with both records,
    // the failure included.
    const QList<OperationLog> stored = logs.getLogs(10, "u-9");
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].actionType, ActionType::compress); // newest first
    EXPECT_FALSE(stored[0].success);
    EXPECT_TRUE(stored[0].errorMessage->endsWith("can be undone in operation log."));
    EXPECT_EQ(stored[1].actionType, ActionType::copyFile);
    EXPECT_EQ(stored[1].targetPath, folder.file("out/a.txt"));
}
