// Execution requests and the choice of the rule, through the tool service over the real store,
// the engine and real folders.
#include "data/repositories/execution_task_repository.h"
#include "data/repositories/intent_repository.h"
#include "data/repositories/log_repository.h"
#include "data/repositories/rule_repository.h"
#include "services/tools/execution_task_run.h"
#include "services/tools/task_move_batch.h"
#include "support/repeated_clears.h"
#include "tool_service_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

#include <unistd.h>

namespace quillmarsh::test {
namespace {

class ExecutionRequests : public ToolServiceFixture {
protected:
    QString in = files.mkdir("in");
    QString out = files.mkdir("out");

    // A protection rule of the user's, written as the tool layer writes it.
    void guard(const QString &target, const QString &type) {
        WatchdogRuleCreateInput input;
        input.target = target;
        input.type = type;
        input.nature = QStringLiteral("blacklist");
        awaitTask(tools.createWatchdogRule(input, {}));
    }

    Rule saveRule(int64_t priority, QStringList sources, bool enabled = true,
                  ActionType type = ActionType::copyFile) {
        Rule rule;
        rule.uuid = ToolService::_newUuid();
        rule.uid = uid;
        rule.name = QStringLiteral("p%1").arg(priority);
        rule.priority = priority;
        rule.isEnabled = enabled;
        rule.sourceDirs = std::move(sources);
        ActionItem action;
        action.type = type;
        action.destination = out;
        rule.actions = {action};
        RuleRepository(db.store()).saveRule(rule);
        return rule;
    }
};

TEST_F(ExecutionRequests, TheFirstRuleByPriorityGivesTheWorkspaceAndOnlyRulesUpToPriorityZeroAreChosen) {
    const QString sub = files.mkdir("in/sub");
    const Rule outer = saveRule(-1, {in});
    saveRule(0, {sub}, false);
    const Rule later = saveRule(1, {sub});
    const QString file = files.write("in/sub/a.txt");
    const ToolJson preview = awaitTask(tools.previewOperation(file, std::nullopt)).read();
    EXPECT_EQ(preview["workspace_id"], ToolService::_buildSourceDirId(in).toStdString());
    EXPECT_EQ(preview["matched_rule"]["uuid"], outer.uuid.toStdString());

    RuleRepository(db.store()).deleteRuleByUuid(outer.uuid, uid);
    const ToolJson none = awaitTask(tools.previewOperation(file, std::nullopt)).read();
    EXPECT_FALSE(none["matched"].get<bool>());
    EXPECT_EQ(none["message"], "No matching rule found for preview.");
    // Given by uuid, a rule of any priority is previewed.
    EXPECT_TRUE(awaitTask(tools.previewOperation(file, later.uuid)).read()["matched"].get<bool>());
}

TEST_F(ExecutionRequests, ARuleThatReadsTheContentIsWaitedForWhereverItStandsInTheChoice) {
    // The first rule reads the file's content; the second only its name.
    const auto withCondition = [this](int64_t priority, ConditionType type, const QString &value) {
        Rule rule = saveRule(priority, {in});
        ConditionItem condition;
        condition.type = type;
        condition.operator_ =
            type == ConditionType::contentKeywordMatch ? ConditionOperator::contains : ConditionOperator::equals;
        condition.value = value;
        rule.conditions = {condition};
        RuleRepository(db.store()).saveRule(rule);
        return rule;
    };
    const Rule byContent = withCondition(-1, ConditionType::contentKeywordMatch, QStringLiteral("needle"));
    const Rule byName = withCondition(0, ConditionType::extensionFilter, QStringLiteral("txt"));
    const struct {
        QString path;
        std::optional<Rule> named;
        const char *chosen; // "content" or "name" (the rule chosen), "none", or the error's code
    } cases[] = {
        {files.write("in/a.txt", "a needle here"), std::nullopt, "content"},
        {files.write("in/b.txt", "only hay"), std::nullopt, "name"},
        {files.write("in/c.pdf", "only hay"), std::nullopt, "none"},
        {files.write("in/d.txt", "only hay"), byContent, "Err_RuleNotMatched"},
        {files.write("in/e.pdf", "a needle here"), byContent, "content"},
    };
    ToolJson items = ToolJson::array();
    for (const auto &item : cases) {
        ToolJson request{{"file_path", item.path.toStdString()}};
        if (item.named) {
            request["rule_uuid"] = item.named->uuid.toStdString();
        }
        items.push_back(request);
    }
    const ToolJson batch = awaitTask(tools.executeBatch(items)).read();
    ASSERT_EQ(batch["items"].size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ToolJson &item = batch["items"][i];
        const std::string chosen = cases[i].chosen;
        SCOPED_TRACE(cases[i].path.toStdString());
        if (chosen == "content" || chosen == "name") {
            const Rule &rule = chosen == "content" ? byContent : byName;
            EXPECT_EQ(item["result"]["matched_rule"]["uuid"], rule.uuid.toStdString());
        } else if (chosen == "none") {
            EXPECT_FALSE(item["result"]["matched"].get<bool>());
        } else {
            EXPECT_EQ(item["error"]["code"], chosen);
        }
    }
}

TEST_F(ExecutionRequests, ARunIsAnnouncedAndAFileNoRuleTakesIsAnsweredWithoutRunning) {
    const Rule first = saveRule(0, {in});
    const QString file = files.write("in/a.txt");
    const ToolJson executed = awaitTask(tools.execute(file, std::nullopt, McpExecutionConfirmations::none()));
    EXPECT_TRUE(executed["executed"].get<bool>());
    EXPECT_EQ(executed["message"], "Rule execution completed.");
    EXPECT_EQ(executed["data"]["preview_steps"], executed["preview_steps"]);
    const auto keys = [&] {
        std::vector<std::string> names;
        for (const auto &[key, value] : executed.items()) {
            names.push_back(key);
        }
        return names;
    }();
    EXPECT_EQ(std::vector<std::string>(keys.end() - 2, keys.end()), (std::vector<std::string>{"task_id", "timestamp"}));
    EXPECT_EQ(eventNames(), (QStringList{"request.accepted", "request.completed"}));
    EXPECT_EQ(published.back().result->read().value("task_id", std::string()), executed["task_id"].get<std::string>());

    published.clear();
    RuleRepository(db.store()).deleteRuleByUuid(first.uuid, uid);
    Rule onlyPdf = saveRule(0, {in});
    ConditionItem pdf;
    pdf.type = ConditionType::extensionFilter;
    pdf.value = QStringLiteral("pdf");
    onlyPdf.conditions = {pdf};
    RuleRepository(db.store()).saveRule(onlyPdf);
    const ToolJson unmatched = awaitTask(tools.execute(file, std::nullopt, McpExecutionConfirmations::all()));
    EXPECT_TRUE(unmatched["success"].get<bool>());
    EXPECT_FALSE(unmatched["matched"].get<bool>());
    EXPECT_FALSE(unmatched["executed"].get<bool>());
    EXPECT_EQ(unmatched["message"], "No matching executable rule found.");
    EXPECT_FALSE(unmatched.contains("task_id"));
    EXPECT_EQ(published.back().message, "No rule matched, execution ended");
}

TEST_F(ExecutionRequests, EveryRunOfABatchHasItsTaskClosedOnceTheAnswerIsGiven) {
    const Rule rule = saveRule(0, {in});
    const int count = 40;
    ToolJson items = ToolJson::array();
    for (int i = 0; i < count; ++i) {
        items.push_back({{"file_path", files.write(QStringLiteral("in/f%1 ü文.txt").arg(i)).toStdString()},
                         {"rule_uuid", rule.uuid.toStdString()}});
    }
    // Among them, items that never reach a run: a missing file and a file outside
    // every rule's folders.
    items.insert(items.begin() + 3, ToolJson{{"file_path", files.file("in/missing.txt").toStdString()}});
    items.insert(items.begin() + 7, ToolJson{{"file_path", files.write(QStringLiteral("elsewhere/x.txt")).toStdString()}});
    const ToolJson batch = awaitTask(tools.executeBatch(items)).read();
    EXPECT_EQ(batch["success_count"], count);
    EXPECT_EQ(batch["error_count"], 2);
    // One task per run and none for an item that did not run, every one closed.
    const QList<TaskAudit> stored = ExecutionTaskRepository(db.store()).listTaskAudits(uid);
    EXPECT_EQ(stored.size(), count);
    ASSERT_EQ(batch["items"].size(), size_t(count + 2));
    for (const ToolJson &item : batch["items"]) {
        if (item["status"] != "success") {
            continue;
        }
        const ToolJson &result = item["result"];
        const std::optional<TaskAudit> audit =
            tasks.getTaskAudit(QString::fromStdString(result["task_id"].get<std::string>()));
        ASSERT_TRUE(audit);
        EXPECT_EQ(audit->status, QStringLiteral("completed"));
        EXPECT_EQ(audit->ruleUuid, rule.uuid);
        // The plan snapshot holds the steps the answer gives, written as the library writes them,
        // and the hash is the snapshot's.
        const std::string snapshot = ToolJson{{"steps", result["preview_steps"]}}.dump();
        EXPECT_EQ(audit->planSnapshotJson.toStdString(), snapshot);
        EXPECT_EQ(audit->planHash.toStdString(),
                  QCryptographicHash::hash(QByteArray::fromStdString(snapshot), QCryptographicHash::Sha256)
                      .toHex()
                      .toStdString());
        EXPECT_EQ(audit->entryPath.toStdString(), result["file_path"].get<std::string>());
        EXPECT_EQ(audit->executedStepCount, 1);
    }
    // Each progress event and the completed event carry what the answer carries.
    ASSERT_EQ(published.size(), size_t(count + 4));
    EXPECT_EQ(published[1].result->read(), batch["items"][0]);
    EXPECT_EQ(published.back().result->read(), batch);
}

TEST_F(ExecutionRequests, ARunThatFailsClosesItsTaskAsFailedWithTheRunsErrorAndKeepsItsSteps) {
    // The destination lies below a regular file: the move cannot make its folder.
    out = files.write("blocked") + QStringLiteral("/sub");
    const Rule rule = saveRule(0, {in}, true, ActionType::moveFile);
    const QString file = files.write("in/a.pdf");
    const ToolJson answer = awaitTask(tools.execute(file, rule.uuid, McpExecutionConfirmations::all()));
    ASSERT_FALSE(answer["success"].get<bool>());
    const std::optional<TaskAudit> audit =
        tasks.getTaskAudit(QString::fromStdString(answer["task_id"].get<std::string>()));
    ASSERT_TRUE(audit);
    EXPECT_EQ(audit->status, QStringLiteral("failed"));
    EXPECT_EQ(audit->latestErrorMessage.value_or(QString()).toStdString(), answer["error_message"].get<std::string>());
    EXPECT_TRUE(audit->completedAt);
    const std::vector<int64_t> ids = ExecutionTaskRepository(db.store()).readOperationLogIds(*audit);
    EXPECT_FALSE(ids.empty());
    EXPECT_EQ(audit->executedStepCount, static_cast<int64_t>(ids.size()));
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(ExecutionRequests, BatchedMovesAreEachRecordedInsideTheirOwnClosedTaskAndAnsweredInOrder) {
    const Rule rule = saveRule(0, {in}, true, ActionType::moveFile);
    files.mkdir("in/sub");
    ToolJson items = ToolJson::array();
    const auto add = [&](const QString &path) {
        items.push_back({{"file_path", path.toStdString()}, {"rule_uuid", rule.uuid.toStdString()}});
    };
    // More files of one folder than one batch holds, a file that is not there among them, then
    // files of two folders in turn, so that each ends a batch.
    for (int i = 0; i < 70; ++i) {
        add(files.write(QStringLiteral("in/f%1.pdf").arg(i)));
    }
    add(files.file("in/missing.pdf"));
    const QString s = files.write("in/sub/s.pdf");
    const QString t = files.write("in/sub/t.pdf");
    add(s);
    add(files.write("in/z.pdf"));
    add(t);
    // t's name is taken: a batched move plans without reading its target, so its rename finds
    // the name taken and hands it back, and its own road takes the next free one.
    const QString taken = files.write("out/t.pdf", "taken");

    const ToolJson batch = awaitTask(tools.executeBatch(items)).read();
    EXPECT_EQ(batch["success_count"], 73);
    EXPECT_EQ(batch["error_count"], 1);
    ASSERT_EQ(batch["items"].size(), items.size());
    ASSERT_EQ(published.size(), items.size() + 2);
    for (size_t i = 0; i < items.size(); ++i) {
        const ToolJson &item = batch["items"][i];
        EXPECT_EQ(item["index"], i);
        EXPECT_EQ(item["file_path"], items[i]["file_path"]);
        EXPECT_EQ(published[i + 1].result->read(), item);
        if (item["status"] != "success") {
            continue;
        }
        const QString taskId = QString::fromStdString(item["result"]["task_id"].get<std::string>());
        const std::optional<TaskAudit> audit = tasks.getTaskAudit(taskId);
        ASSERT_TRUE(audit) << i;
        EXPECT_EQ(audit->status, QStringLiteral("completed")) << i;
        EXPECT_EQ(audit->ruleUuid, rule.uuid);
        EXPECT_NE(audit->planSnapshotJson, QStringLiteral("{}"));
        const std::vector<int64_t> ids = ExecutionTaskRepository(db.store()).readOperationLogIds(*audit);
        ASSERT_EQ(ids.size(), 1u) << i;
        EXPECT_EQ(audit->executedStepCount, 1);
        const std::optional<OperationLog> record = db.store().operationLogs().get(ids.front());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->taskId, taskId);
        EXPECT_EQ(record->sourcePath.toStdString(), item["file_path"].get<std::string>());
        EXPECT_FALSE(QFile::exists(record->sourcePath));
        EXPECT_TRUE(QFile::exists(record->targetPath.value_or(QString())));
    }
    EXPECT_EQ(ExecutionTaskRepository(db.store()).listTaskAudits(uid).size(), 73);
    EXPECT_EQ(LogRepository(db.store()).getLogCount(uid), 73);
    // The last rename's intent goes with the store's next write, or on its own soon after.
    EXPECT_TRUE(QTest::qWaitFor([&] { return IntentRepository(db.store()).openIntents().isEmpty(); }));
    const ToolJson &handedBack = batch["items"][items.size() - 1]["result"];
    EXPECT_EQ(handedBack["executed"], true);
    const std::optional<TaskAudit> audit =
        tasks.getTaskAudit(QString::fromStdString(handedBack["task_id"].get<std::string>()));
    ASSERT_TRUE(audit);
    const std::optional<OperationLog> record =
        db.store().operationLogs().get(ExecutionTaskRepository(db.store()).readOperationLogIds(*audit).front());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->targetPath, out + QStringLiteral("/t(1).pdf"));
    QFile kept(taken);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "taken");
}

TEST_F(ExecutionRequests, BatchItemsAreRefusedByFolderRulesFileRulesAndWhereTheirLinksLead) {
    Rule rule = saveRule(0, {in}, true, ActionType::moveFile);
    // A file the rule does not take is refused by the protection check made before the rule's.
    ConditionItem pdf;
    pdf.type = ConditionType::extensionFilter;
    pdf.value = QStringLiteral("pdf");
    rule.conditions = {pdf};
    RuleRepository(db.store()).saveRule(rule);
    const QString guarded = files.mkdir("in/guarded");
    guard(guarded, QStringLiteral("folder"));
    guard(QStringLiteral(".key"), QStringLiteral("file"));
    const QString leadsIn = files.file("in/link.pdf");
    ASSERT_EQ(::symlink(files.write("in/guarded/target.pdf").toUtf8().constData(), leadsIn.toUtf8().constData()), 0);
    // The files of one folder are checked through its verdict, which must still tell them apart;
    // the rules just written are in force from the folder's first file on, even one that is gone.
    const char *refused = "Err_PermissionDenied";
    const struct {
        QString path;
        bool moved;
        const char *code;
    } cases[] = {
        {files.file("in/gone.key"), false, "Err_FileDoesNotExist"},
        {files.write("in/a.pdf"), true, nullptr},
        {files.write("in/b.key"), false, refused},
        {leadsIn, false, refused},
        {files.write("in/c.pdf"), true, nullptr},
        {files.write("in/guarded/g.pdf"), false, refused},
        {files.write("in/d.pdf"), true, nullptr},
    };
    ToolJson items = ToolJson::array();
    for (const auto &item : cases) {
        items.push_back({{"file_path", item.path.toStdString()}, {"rule_uuid", rule.uuid.toStdString()}});
    }
    const ToolJson batch = awaitTask(tools.executeBatch(items)).read();
    ASSERT_EQ(batch["items"].size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ToolJson &item = batch["items"][i];
        const QString path = cases[i].path;
        EXPECT_EQ(item["status"], cases[i].moved ? "success" : "error") << path.toStdString();
        EXPECT_EQ(QFile::exists(QDir(out).filePath(QFileInfo(path).fileName())), cases[i].moved) << path.toStdString();
        if (!cases[i].moved) {
            EXPECT_EQ(item["error"]["code"], cases[i].code) << path.toStdString();
        }
    }
}

TEST_F(ExecutionRequests, AProtectionRuleWrittenAfterABatchedRunWasCheckedStillRefusesItsRename) {
    const Rule rule = saveRule(0, {in}, true, ActionType::moveFile);
    const QString file = files.write("in/a.pdf");
    awaitTask(watchdog.ensureLoaded());
    const std::unique_ptr<TaskMoveBatch> batch = TaskMoveBatch::start(processServices().actionExecutor(), watchdog);
    ASSERT_TRUE(batch);
    ASSERT_TRUE(batch->enterFolder(file));
    TaskAudit audit;
    audit.taskId = ToolService::_newUuid();
    audit.uid = uid;
    const ExecutionContext context =
        taskContext(ExecuteRuleOptions{.uid = uid}, audit);
    ASSERT_TRUE(awaitTask(batch->join(0, audit, FileHandle(file), rule, context)));

    guard(out, QStringLiteral("folder"));
    const TaskMoveBatch::Outcome outcome = awaitTask(batch->run());
    EXPECT_EQ(outcome.handedBack, std::vector<int64_t>{0});
    EXPECT_TRUE(outcome.recorded.empty());
    EXPECT_TRUE(QFile::exists(file));
    // Its own road checks it again and refuses it.
    ToolJson items = ToolJson::array();
    items.push_back({{"file_path", file.toStdString()}, {"rule_uuid", rule.uuid.toStdString()}});
    const ToolJson answer = awaitTask(tools.executeBatch(items)).read();
    EXPECT_NE(answer["items"][0]["status"], "success");
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(QDir(out).isEmpty());
}

// Sign-outs that remove the user's data during a batched execution of a rule over its folder's
// files (the command line's "execute --all"), one after another from its first turn of the event
// loop to its end, in a few runs: each clear awaits the batch's journals under way and never
// touches one that has ended. Every file is in one place once, every move is answered, no record
// is stored twice and no intent is left open.
TEST_F(ExecutionRequests, ClearsDuringABatchedExecutionLoseNoFileAndLeaveNothingOpen) {
    constexpr int kFiles = 300;
    for (int run = 0; run < 3; ++run) {
        // Saved again: the clears remove the user's rules too.
        const Rule rule = saveRule(0, {in}, true, ActionType::moveFile);
        const QString folder = QStringLiteral("in/r%1").arg(run);
        files.mkdir(folder);
        QList<platform::FolderEntry> listed;
        QStringList names;
        for (int i = 0; i < kFiles; ++i) {
            names << QStringLiteral("r%1-f%2.pdf").arg(run).arg(i);
            listed.append({names.back(), files.write(folder + u'/' + names.back()), platform::EntryKind::file});
        }
        RepeatedClears clears(db, uid);
        clears.startSoon();
        const ToolJson answer = awaitTask(tools.executeListedBatch(listed, rule.uuid)).read();
        const std::string stage = folder.toStdString();
        EXPECT_GT(clears.stop(), 0) << stage;

        QStringList moved = QDir(out).entryList({QStringLiteral("r%1-*").arg(run)}, QDir::Files);
        EXPECT_EQ(answer["success_count"], moved.size()) << stage;
        EXPECT_EQ(answer["items"].size(), size_t(kFiles)) << stage;
        QStringList found = moved + QDir(files.file(folder)).entryList(QDir::Files);
        found.sort();
        names.sort();
        EXPECT_EQ(found, names) << stage;
        QSet<QString> recorded;
        for (const OperationLog &record : LogRepository(db.store()).getLogs(100000, uid)) {
            const QString target = record.targetPath.value_or(QString());
            EXPECT_TRUE(QFile::exists(target)) << target.toStdString();
            EXPECT_FALSE(recorded.contains(target)) << target.toStdString();
            recorded.insert(target);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return IntentRepository(db.store()).openIntents().isEmpty(); })) << stage;
    }
}

} // namespace
} // namespace quillmarsh::test
