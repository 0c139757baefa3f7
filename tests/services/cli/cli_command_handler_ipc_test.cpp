// The command-line road end to end: the real executable sends its request over the real port to
// a server whose command handler works through a tool service over the real store, the rule
// engine and real folders.
#include "data/repositories/execution_task_repository.h"
#include "data/repositories/rule_repository.h"
#include "data/store_fixture.h"
#include "services/cli/cli_ipc_client.h"
#include "services/cli/cli_ipc_server.h"
#include "services/cli/handler/cli_command_handler.h"
#include "support/file_tree.h"
#include "support/host_process.h"
#include "../tools/tool_service_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace quillmarsh::test {
namespace {

using Json = cli_ipc::Json;

// Gives a test two ways in: cli starts the executable, which reaches the server over the port,
// while handle calls the command handler directly in this process. Both end in the same store and
// folders, so a test can prepare with one and check with the other.
class CommandLineRoad : public ToolServiceFixture {
protected:
    // Runs after the members are built, so the server exists here, and it is listening before a
    // test starts the executable.
    CommandLineRoad() { awaitTask(server->start()); }

    // The executable's answer to one command line, run in the working folder (else in `files`);
    // what it wrote on standard error is kept in lastErr.
    Json cli(const QStringList &arguments, const QString &workingFolder = {}) {
        const HostRun run = runCli(arguments, workingFolder);
        // The whole of standard output has to be one JSON document; a stray line of text there
        // makes the parse throw.
        const Json answer = Json::parse(run.out.toStdString());
        // An answer without "ok" counts as a success, so the executable has to exit with 0 for it,
        // and with 1 only where "ok" is false.
        EXPECT_EQ(run.exitCode, answer.value("ok", true) ? 0 : 1) << run.out.toStdString();
        return answer;
    }

    // The executable's run as it stands, printed text and all.
    HostRun runCli(const QStringList &arguments, const QString &workingFolder = {}) {
        // The default working folder is what lets tests name files as "in/a.txt".
        HostRun run = runHost(arguments, QProcessEnvironment::systemEnvironment(),
                              workingFolder.isEmpty() ? files.path() : workingFolder);
        // Each run replaces the text of the one before, so a test has to look at lastErr before
        // its next call.
        lastErr = run.err;
        return run;
    }

    // Skips the executable and the port, and with them whatever the command line checks or adds on
    // its own: the handler gets exactly the keys written in the request.
    Json handle(const char *request) { return awaitTask(handler.handle(Json::parse(request))).read(); }

    // Writes straight to the store, past the checks of the create command, so a test can store a
    // rule that create would refuse. The returned rule is a copy: a test that changes it has to
    // save it again, which replaces the stored one under the same uuid.
    Rule saveRule(QList<ActionItem> actions, QString source = {}) {
        Rule rule;
        rule.uuid = ToolService::_newUuid();
        rule.uid = uid;
        rule.name = QStringLiteral("road");
        rule.sourceDirs = {source.isEmpty() ? in : source};
        rule.actions = std::move(actions);
        RuleRepository(db.store()).saveRule(rule);
        return rule;
    }

    // An empty argument leaves its field unset, which is not the same as setting it to an empty
    // text.
    static ActionItem step(ActionType type, const QString &destination = {}, const QString &renameTemplate = {}) {
        ActionItem item;
        item.type = type;
        if (!destination.isEmpty()) {
            item.destination = destination;
        }
        if (!renameTemplate.isEmpty()) {
            item.renameTemplate = renameTemplate;
        }
        return item;
    }

    // Only for answers that carry an error; a successful one has no code to read.
    static std::string code(const Json &answer) { return answer["error"]["code"].get<std::string>(); }

    // A printed answer with this test's folder, the ids and the times masked.
    std::string masked(const QByteArray &printed) const {
        // Compiled once and shared by all calls. The fraction and the zone of a time are optional,
        // so 2024-05-01T10:20:30 and 2024-05-01T10:20:30.125Z both become one <time>.
        static const std::pair<QRegularExpression, QString> masks[] = {
            {QRegularExpression(QStringLiteral("task_[0-9a-f]{32}")), QStringLiteral("task_<id>")},
            {QRegularExpression(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")),
             QStringLiteral("<uuid>")},
            {QRegularExpression(QStringLiteral("workspace-[0-9a-f]{16}")), QStringLiteral("workspace-<id>")},
            {QRegularExpression(QStringLiteral(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d)?)")),
             QStringLiteral("<time>")},
        };
        // The folder goes first, while the paths still stand as they were printed: a file in the
        // source folder reads <root>/in/a.pdf.
        QString text = QString::fromUtf8(printed).replace(files.path(), QStringLiteral("<root>"));
        for (const auto &[pattern, mask] : masks) {
            text.replace(pattern, mask);
        }
        return text.toStdString();
    }

    // An answer as the command line printed it once, masked as above.
    static std::string pinned(const char *name) {
        // Needs QUILLMARSH_SOURCE_DIR in the environment. Unset, it reads as empty and the path
        // starts at /tests, where the fixture is not found.
        return readFile(qEnvironmentVariable("QUILLMARSH_SOURCE_DIR") + "/tests/fixtures/answers/" + name)
            .toStdString();
    }

    QString in = files.mkdir("in");
    QString out = files.mkdir("out");
    QByteArray lastErr;
    // Declared before the server, whose callback uses it: members are destroyed in reverse order,
    // so the server goes first and cannot call a handler that is gone.
    CliCommandHandler handler{tools};
    std::unique_ptr<CliIpcServer> server = std::make_unique<CliIpcServer>(
        [this](Json request) { return handler.handle(std::move(request)); });
};

TEST_F(CommandLineRoad, PreviewRefusesPathsOutsideAWorkspaceAndRulesThatDoNotApply) {
    const Rule rule = saveRule({step(ActionType::moveFile, out)});
    // Saved once for its uuid and again below with a condition. It takes only pdf files, so a.txt
    // is inside its workspace but does not match it.
    Rule other = saveRule({step(ActionType::deleteFile)});
    ConditionItem pdf;
    pdf.type = ConditionType::extensionFilter;
    pdf.value = QStringLiteral("pdf");
    other.conditions = {pdf};
    RuleRepository(db.store()).saveRule(other);
    const QString file = files.write("in/a.txt");
    const QString outside = files.write("elsewhere/a.txt");
    const QString uuid = rule.uuid;
    EXPECT_EQ(code(cli({"auto-rules", "preview", "--uuid", uuid, "--path", outside})), "Err_PermissionDenied");
    EXPECT_EQ(code(cli({"auto-rules", "preview", "--uuid", uuid, "--path", in + "/missing.txt"})),
              "Err_FileDoesNotExist");
    EXPECT_EQ(code(cli({"auto-rules", "preview", "--uuid", "no-such-rule", "--path", file})), "Err_RuleNotFound");
    EXPECT_EQ(code(cli({"auto-rules", "preview", "--uuid", other.uuid, "--path", file})), "Err_RuleNotMatched");

    // The slash at the end is dropped: the answer names the file as it was written to disk.
    const Json preview = cli({"auto-rules", "preview", "--uuid", uuid, "--path", file + "/"});
    EXPECT_EQ(preview["file_path"], file.toStdString());
    EXPECT_EQ(preview["workspace_id"], ToolService::_buildSourceDirId(in).toStdString());
    // The other rule is listed even though its condition does not match this file.
    EXPECT_EQ(preview["existing_rules"][0]["uuid"], other.uuid.toStdString());
    EXPECT_TRUE(preview["allowed"].get<bool>());
    // The destination is a folder, and the file keeps its name inside it.
    EXPECT_EQ(preview["preview_steps"][0]["target_path"], (out + "/a.txt").toStdString());
}

TEST_F(CommandLineRoad, ExecuteRollsBackOnceAndASecondRollbackChangesNothing) {
    const Rule rule = saveRule({step(ActionType::renameFile, {}, QStringLiteral("renamed"))});
    const QString path = files.write("in/a.txt", "a");
    const Json executed = cli({"auto-rules", "execute", "--uuid", rule.uuid, "--path", path, "--confirm"});
    ASSERT_TRUE(executed["executed"].get<bool>()) << executed.dump();
    // The template names no extension, and the file keeps its own: "renamed" gives renamed.txt.
    EXPECT_TRUE(treeIs(in, {{"renamed.txt", file("a")}}));
    const QString taskId = QString::fromStdString(executed["task_id"].get<std::string>());
    // Five characters of "task_" and 32 of the id make 37.
    EXPECT_TRUE(taskId.startsWith("task_") && taskId.size() == 37);

    const Json task = cli({"logs", "show", "--task-id", taskId})["task"];
    EXPECT_EQ(task["status"], "completed");
    EXPECT_EQ(task["rule_uuid"], rule.uuid.toStdString());
    EXPECT_TRUE(task["rollback_supported"].get<bool>());
    // One step ran, so the task refers to one operation record, which the rollback below undoes.
    EXPECT_EQ(task["operation_log_ids"].size(), 1u);

    const Json rolledBack = cli({"logs", "rollback", "--task-id", taskId, "--confirm"});
    EXPECT_EQ(rolledBack["status"], "rolled_back");
    EXPECT_TRUE(treeIs(in, {{"a.txt", file("a")}}));
    // A repeated rollback is answered with a message and not with an error, so a script may send
    // it twice.
    const Json again = cli({"logs", "rollback", "--task-id", taskId, "--confirm"});
    EXPECT_EQ(again["message"], "Task already rolled back; nothing changed.");
    EXPECT_TRUE(treeIs(in, {{"a.txt", file("a")}}));
}

TEST_F(CommandLineRoad, ARawRequestWithoutConfirmationsDeletesNothing) {
    const Rule rule = saveRule({step(ActionType::deleteFile)});
    const QString file = files.write("in/a.txt", "keep");
    // Sent through the client over the port, without the executable, so no confirmation is added
    // on the way. The refusal has to come from the receiving side.
    Json request{{"command", "auto-rules.execute"}, {"uuid", rule.uuid.toStdString()}, {"path", file.toStdString()}};
    const Json answer = Json::parse(awaitTask(CliIpcClient::send(std::move(request))).text);
    EXPECT_EQ(code(answer), "Err_PolicyDenied");
    EXPECT_EQ(readFile(file), "keep");
    // The request is taken in first and refused while it is handled, so a listener sees both
    // events, in this order.
    EXPECT_EQ(eventNames(), (QStringList{"request.accepted", "request.failed"}));
}

TEST_F(CommandLineRoad, TheBreakerRefusesMovingAFileStraightBack) {
    const QString file = files.write("in/a.txt");
    const Rule forth = saveRule({step(ActionType::renameFile, {}, QStringLiteral("b"))});
    ASSERT_TRUE(cli({"auto-rules", "execute", "--uuid", forth.uuid, "--path", file, "--confirm"})["executed"].get<bool>());
    // A second rule with its own uuid, so the refusal hangs on the file's way back to a.txt and
    // not on one rule running twice.
    const Rule back = saveRule({step(ActionType::renameFile, {}, QStringLiteral("a"))});
    EXPECT_EQ(code(cli({"auto-rules", "execute", "--uuid", back.uuid, "--path", in + "/b.txt", "--confirm"})),
              "Err_PolicyCircuitOpen");
    EXPECT_TRUE(QFileInfo::exists(in + "/b.txt"));
}

TEST_F(CommandLineRoad, BatchesCountTheirItemsAndRunWithoutConfirmations) {
    const Rule copy = saveRule({step(ActionType::copyFile, out)});
    files.write("in/a.txt");
    files.write("in/b.txt");
    const Json batch =
        cli({"auto-rules", "execute", "--uuid", copy.uuid, "--paths", "in/a.txt,in/b.txt,in/missing.txt", "--confirm"});
    EXPECT_EQ(batch["total"], 3);
    EXPECT_EQ(batch["success_count"], 2);
    EXPECT_EQ(batch["error_count"], 1);
    EXPECT_EQ(batch["items"][2]["error"]["code"], "Err_FileDoesNotExist");
    const std::string batchId = batch["request_id"].get<std::string>();
    // Item ids count from 1 while the list counts from 0, so the item at position 1 carries ":2".
    EXPECT_EQ(batch["items"][1]["item_request_id"], batchId + ":2");
    // One progress event for each item, the failed one included.
    EXPECT_EQ(eventNames().count("request.progress"), 3);
    EXPECT_TRUE(QFileInfo::exists(out + "/b.txt"));

    // A missing file is an error but not a refusal, so the hint about confirmations must not
    // appear here.
    EXPECT_FALSE(lastErr.contains("refused")) << lastErr.toStdString();

    // A batch grants nothing: a delete is refused item by item, and the caller is told how such a
    // step runs.
    const Rule remove = saveRule({step(ActionType::deleteFile)}, files.mkdir("second"));
    files.write("second/c.txt");
    files.write("second/d.txt");
    const Json refused =
        cli({"auto-rules", "execute", "--uuid", remove.uuid, "--paths", "second/c.txt,second/d.txt", "--confirm"});
    EXPECT_EQ(refused["items"][0]["error"]["code"], "Err_PolicyDenied");
    EXPECT_EQ(refused["items"][1]["error"]["message"],
              "This request contains high-risk actions and requires explicit confirmation to proceed. A batch grants "
              "no confirmation: such a step runs only one file at a time, with --path and --confirm.");
    // Two refused items give one hint that carries their number, not a line for each.
    EXPECT_EQ(lastErr.count("refused"), 1) << lastErr.toStdString();
    EXPECT_TRUE(lastErr.contains("2 item(s) refused: a batch grants no confirmation, so such a step runs only one "
                                 "file at a time, with --path and --confirm.\n"))
        << lastErr.toStdString();
    EXPECT_TRUE(QFileInfo::exists(files.file("second/c.txt")));
    EXPECT_TRUE(QFileInfo::exists(files.file("second/d.txt")));
}

// What a script reads stays what it was, to the byte: the items of a batch that moves one file,
// does not match one, is refused one by the protection and one for a confirmation, and misses
// one; and the preview of the refused move.
TEST_F(CommandLineRoad, BatchAndPreviewAnswersArePrintedWordForWord) {
    ActionItem move = step(ActionType::moveFile, out);
    // Overwriting is what makes the move of c.pdf need a confirmation, because the destination
    // already holds a file of that name. For a.pdf nothing is in the way, so it simply moves.
    move.conflictStrategy = ConflictResolution::overwrite;
    Rule rule = saveRule({move});
    ConditionItem pdf;
    pdf.type = ConditionType::extensionFilter;
    pdf.value = QStringLiteral("pdf");
    rule.conditions = {pdf};
    RuleRepository(db.store()).saveRule(rule);
    // In the order of the batch below: a.pdf moves, b.txt fails the pdf condition, c.pdf would
    // overwrite, and kept/d.pdf lies in the folder protected next. The fifth name, gone.pdf, is
    // left unwritten.
    writeTree(in, {{"a.pdf", file("a")}, {"b.txt", file("b")}, {"c.pdf", file("c")}, {"kept/d.pdf", file("d")}});
    writeTree(out, {{"c.pdf", file("old")}});
    ASSERT_EQ(cli({"watchdog", "create", "--target", in + "/kept", "--type", "dir", "--nature", "blacklist"})["status"],
              "created");

    const HostRun batch = runCli({"auto-rules", "execute", "--uuid", rule.uuid, "--paths",
                                  "in/a.pdf,in/b.txt,in/c.pdf,in/kept/d.pdf,in/gone.pdf", "--confirm"});
    // The batch as a whole was answered, so the exit code is 0 although only one of its five items
    // moved.
    EXPECT_EQ(batch.exitCode, 0);
    EXPECT_EQ(masked(batch.out), pinned("batch.json"));
    // Only c.pdf counts: the protected file, the one that does not match and the missing one are
    // not cases a confirmation would settle.
    EXPECT_EQ(batch.err, "1 item(s) refused: a batch grants no confirmation, so such a step runs only one file at a "
                         "time, with --path and --confirm.\n");
    EXPECT_TRUE(treeIs(out, {{"a.pdf", file("a")}, {"c.pdf", file("old")}}));

    // The refused file still lies in its source folder, which is what allows a preview of it after
    // the batch.
    const HostRun preview = runCli({"auto-rules", "preview", "--uuid", rule.uuid, "--path", "in/c.pdf"});
    EXPECT_EQ(preview.exitCode, 0);
    EXPECT_EQ(masked(preview.out), pinned("preview.json"));
}

TEST_F(CommandLineRoad, ExecuteAllTakesEveryFileBelowTheFoldersButNoLinks) {
    const Rule rule = saveRule({step(ActionType::copyFile, out)});
    writeTree(in, {{"a.txt", file("a")}, {"sub/b.txt", file("b")}, {"link.txt", link(in + "/a.txt")}});
    const Json all = cli({"auto-rules", "execute", "--uuid", rule.uuid, "--all", "--confirm"});
    // Two of the three entries are real files. Following the link would take a.txt a second time
    // and make it 3.
    EXPECT_EQ(all["total"], 2);
    EXPECT_EQ(all["success_count"], 2);
    // The tree is not rebuilt at the destination: sub/b.txt arrives as b.txt.
    EXPECT_TRUE(treeIs(out, {{"a.txt", file("a")}, {"b.txt", file("b")}}));

    // Its source folder does not exist. Finding nothing to run on is an error of the request, not
    // an empty batch.
    const Rule nowhere = saveRule({step(ActionType::copyFile, out)}, files.file("gone"));
    EXPECT_EQ(code(cli({"auto-rules", "execute", "--uuid", nowhere.uuid, "--all", "--confirm"})), "NO_FILES");
}

// A batch that names a file twice, directly or through nested source folders: the second item
// meets the file where the first left it, and every item is answered, in order.
TEST_F(CommandLineRoad, AFileNamedTwiceIsAnsweredTwiceInOrder) {
    const Rule rule = saveRule({step(ActionType::moveFile, out)});
    // Lists a folder and a folder inside it, so sub/c.pdf is found twice, once through each.
    Rule nested = saveRule({step(ActionType::moveFile, out)});
    nested.sourceDirs = {in, in + "/sub"};
    RuleRepository(db.store()).saveRule(nested);
    // One way of naming a file twice: the arguments, the files to lay out first, and the status
    // expected at each position.
    struct Case {
        const char *name;
        QStringList arguments;
        FileTree source;
        std::vector<std::string> statuses;
    };
    const std::vector<Case> cases{
        {"paths", {"--uuid", rule.uuid, "--paths", "in/a.pdf,in/a.pdf,in/b.pdf"},
         {{"a.pdf", file("a")}, {"b.pdf", file("b")}}, {"success", "error", "success"}},
        {"all over nested folders", {"--uuid", nested.uuid, "--all"}, {{"sub/c.pdf", file("c")}}, {"success", "error"}},
    };
    for (const Case &run : cases) {
        SCOPED_TRACE(run.name);
        writeTree(in, run.source);
        // Drops the events of the rounds before, so the progress counted below belongs to this
        // batch alone.
        published.clear();
        const Json batch = cli(QStringList{"auto-rules", "execute"} + run.arguments + QStringList{"--confirm"});
        // An assertion, because the loop below reads one item for every expected status.
        ASSERT_EQ(batch["items"].size(), run.statuses.size()) << batch.dump();
        EXPECT_EQ(batch["processed_count"], run.statuses.size());
        EXPECT_EQ(batch["blocked_count"], 0);
        for (size_t i = 0; i < run.statuses.size(); ++i) {
            EXPECT_EQ(batch["items"][i]["index"], i);
            EXPECT_EQ(batch["items"][i]["status"], run.statuses[i]) << batch["items"][i].dump();
        }
        // In both cases the second item is the repeated one; by its turn the file has moved away.
        EXPECT_EQ(batch["items"][1]["error"]["code"], "Err_FileDoesNotExist");
        std::vector<int64_t> progressed;
        for (const McpEvent &event : published) {
            if (event.event == "request.progress") {
                // The message is compared after the push, so the size is the number of items done
                // so far: "Processed 1/3 items" comes first.
                progressed.push_back(event.result->read()["index"].get<int64_t>());
                EXPECT_EQ(event.message, QStringLiteral("Processed %1/%2 items")
                                             .arg(progressed.size())
                                             .arg(run.statuses.size()));
            }
        }
        EXPECT_EQ(progressed.size(), run.statuses.size());
        EXPECT_TRUE(std::is_sorted(progressed.begin(), progressed.end()));
        FileTree moved;
        // The expected destination holds each file by its bare name, so sub/c.pdf turns into
        // c.pdf.
        for (const auto &[name, entry] : run.source) {
            moved[QFileInfo(name).fileName()] = entry;
        }
        EXPECT_TRUE(treeIs(out, moved));
        // Both folders are emptied for the next round; files left in the destination would clash
        // with later moves.
        for (const QString &folder : {in, out}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
        // Failed items have to close their tasks too, so none may still be marked as running.
        EXPECT_TRUE(db.store().taskAudits().select(SqlFilter().equals("status", QStringLiteral("running"))).isEmpty());
    }
}

// The store refuses the last records of a batch: each item is still answered, the move the batch
// handed back (its name taken) runs on its own road, and the refused record is stored, its task
// closed, once the store takes it.
TEST_F(CommandLineRoad, ABatchWhoseLastRecordsAreRefusedAnswersEveryItem) {
    const Rule rule = saveRule({step(ActionType::moveFile, out)});
    writeTree(in, {{"a.pdf", file("a")}, {"b.pdf", file("b")}});
    writeTree(out, {{"b.pdf", file("taken")}});
    // Has to be in place before the batch starts. It concerns a.pdf alone, so b.pdf shows that one
    // refused record does not spoil its neighbour.
    RefusedRecords refused(db.store(), in + "/a.pdf");

    const Json batch = cli({"auto-rules", "execute", "--uuid", rule.uuid, "--paths", "in/a.pdf,in/b.pdf", "--confirm"});
    ASSERT_EQ(batch["items"].size(), 2u) << batch.dump();
    // The status is an error although the file did move, because its record is not stored yet. The
    // message says so, since a caller who read only the status might try the move again.
    EXPECT_EQ(batch["items"][0]["status"], "error");
    EXPECT_TRUE(QString::fromStdString(batch["items"][0]["error"]["message"].get<std::string>())
                    .startsWith("The file was moved, but the store could not take its record."))
        << batch.dump();
    EXPECT_EQ(batch["items"][1]["status"], "success");
    // The taken name is neither overwritten nor an error: b.pdf arrives as b(1).pdf beside the
    // file that was there.
    EXPECT_TRUE(treeIs(out, {{"a.pdf", file("a")}, {"b.pdf", file("taken")}, {"b(1).pdf", file("b")}}));

    refused.lift();
    const auto running = [&] {
        return db.store().taskAudits().select(SqlFilter().equals("uid", uid).equals("status", QStringLiteral("running")));
    };
    // The record is stored some time after the refusal ends, so the test waits for it.
    EXPECT_TRUE(waitUntil([&] { return running().isEmpty(); }));
    const QList<OperationLog> records = db.store().operationLogs().select(
        SqlFilter().equals("uid", uid).equals("sourcePath", in + "/a.pdf"));
    // Exactly one: the attempts made while the store refused must not lead to a second record.
    ASSERT_EQ(records.size(), 1);
    // A task keeps its record ids as a JSON list, so for a record with id 7 this looks for the
    // text "[7]", a task with that record and no other.
    const std::optional<TaskAudit> task = db.store().taskAudits().first(SqlFilter().equals("uid", uid).equals(
        "operationLogIdsJson", QStringLiteral("[%1]").arg(records[0].id)));
    ASSERT_TRUE(task.has_value());
    EXPECT_EQ(task->status, "completed");
}

// The store refuses to close a single request's task once its move is made: the request still
// answers the move, and the task is closed once the store takes it.
TEST_F(CommandLineRoad, ASingleRunWhoseTaskCannotBeClosedYetAnswersItsMove) {
    const Rule rule = saveRule({step(ActionType::moveFile, out)});
    writeTree(in, {{"a.pdf", file("a")}});
    // Fires only on updates that set a status other than running. The task can still be opened,
    // and the request reaches its move before the store gets in the way.
    db.store().connection().exec("CREATE TRIGGER refused_closing BEFORE UPDATE ON \"TaskAudit\" WHEN NEW.\"status\" "
                                 "<> 'running' BEGIN SELECT RAISE(ABORT, 'the store refuses this closing'); END");

    const Json executed = cli({"auto-rules", "execute", "--uuid", rule.uuid, "--path", "in/a.pdf", "--confirm"});
    // A missing "success" counts as a failure, so the answer has to state it.
    EXPECT_TRUE(executed.value("success", false)) << executed.dump();
    EXPECT_TRUE(treeIs(out, {{"a.pdf", file("a")}}));

    db.store().connection().exec("DROP TRIGGER refused_closing");
    const auto closed = [&] {
        const QList<TaskAudit> tasks = db.store().taskAudits().select(SqlFilter().equals("uid", uid));
        // The size is checked before the first element is read. It also shows that the late
        // closing changes the task already there and does not add a second one.
        return tasks.size() == 1 && tasks[0].status == QLatin1String("completed");
    };
    EXPECT_TRUE(waitUntil(closed));
}

TEST_F(CommandLineRoad, ExecuteAllPassesOverWhatTheRulesFullScanPassesOver) {
    // A copy rule whose destination lies inside its source folder.
    const Rule rule = saveRule({step(ActionType::copyFile, in + "/sorted")});
    // Besides a.txt come an unfinished copy of this program, a lock file, a thumbnail cache and a
    // file in the rule's own destination. Only a.txt may count.
    writeTree(in, {{"a.txt", file("a")},
                   {".quillmarsh-copy-a.txt", file("partial")},
                   {"~$draft.docx", file("lock")},
                   {"Thumbs.db", file("cache")},
                   {"sorted/old.txt", file("o")}});
    const Json all = cli({"auto-rules", "execute", "--uuid", rule.uuid, "--all", "--confirm"});
    EXPECT_EQ(all["total"], 1) << all.dump();
    EXPECT_EQ(all["items"][0]["file_path"], (in + "/a.txt").toStdString());
    // The old output is still alone under its own name, so the run did not take it as input.
    EXPECT_TRUE(treeIs(in + "/sorted", {{"a.txt", file("a")}, {"old.txt", file("o")}}));
}

// A destination covers its own folder and what lies below it; where a placeholder stands in its
// last name, every name that begins as that name does.
TEST_F(CommandLineRoad, ExecuteAllTakesAFolderWhoseNameMerelyBeginsWithTheDestinations) {
    const Rule rule = saveRule(
        {step(ActionType::copyFile, in + "/dst"), step(ActionType::copyFile, in + "/photos-{Year}")});
    // dst-inbox only shares its first letters with dst and is taken; dst/c.txt lies below a
    // destination and is not. photos-2024 begins with "photos-", the part before the placeholder,
    // and is passed over.
    writeTree(in, {{"a.txt", file("a")},
                   {"dst-inbox/b.txt", file("b")},
                   {"dst/c.txt", file("c")},
                   {"photos-2024/d.txt", file("d")}});
    const Json all = cli({"auto-rules", "execute", "--uuid", rule.uuid, "--all", "--confirm"});
    ASSERT_EQ(all["total"], 2) << all.dump();
    // Each file goes through two copy steps and still counts as one success.
    EXPECT_EQ(all["success_count"], 2);
    // A set, because the order in which the folders are walked does not matter here.
    std::set<std::string> taken;
    for (const Json &item : all["items"]) {
        taken.insert(item["file_path"].get<std::string>());
    }
    EXPECT_EQ(taken, (std::set<std::string>{(in + "/a.txt").toStdString(),
                                            (in + "/dst-inbox/b.txt").toStdString()}));

    // The same likeness of names, now with the source itself beginning as its destination does:
    // out/dst-inbox is not below out/dst, so its file is taken.
    const Rule inbox =
        saveRule({step(ActionType::moveFile, files.file("out/dst"))}, files.mkdir("out/dst-inbox"));
    files.write("out/dst-inbox/e.txt", "e");
    EXPECT_EQ(cli({"auto-rules", "execute", "--uuid", inbox.uuid, "--all", "--confirm"})["success_count"], 1);
    EXPECT_EQ(readFile(files.file("out/dst/e.txt")), "e");
}

// A folder written with "." or ".." names the folder it leads to: the rule's own output is known
// as such, whether the caller wrote it relatively (stored cleaned) or absolutely (stored as typed).
TEST_F(CommandLineRoad, ARulesOwnOutputIsKnownHoweverItsFolderWasWritten) {
    // One way of writing the destination and the form it is stored in. The relative one loses its
    // "..", the absolute one keeps it.
    const struct {
        const char *source;
        // Run in source/x, so that the folder meant is source/sorted/{Year}.
        QString action;
        QString stored;
    } cases[] = {
        {"relative", "copy:../sorted/{Year}", files.file("relative/sorted/{Year}")},
        {"absolute", "copy:" + files.file("absolute/x/../sorted/{Year}"),
         files.file("absolute/x/../sorted/{Year}")},
    };
    for (const auto &c : cases) {
        const QString source = files.mkdir(c.source);
        const Json created = cli({"auto-rules", "create", "--name", c.source, "--source", source,
                                  "--condition", "ext:txt", "--action", c.action, "--enable"},
                                 files.mkdir(QString(c.source) + "/x"));
        ASSERT_EQ(created["status"], "created") << created.dump();
        EXPECT_EQ(created["data"]["actions"][0]["destination"], c.stored.toStdString());
        const QString uuid = QString::fromStdString(created["data"]["uuid"].get<std::string>());
        files.write(QString(c.source) + "/a.txt", "a");
        // The first run puts a copy into the sorted folder, below the source. The second would
        // count that copy and give a total of 2 if the folder were not known as the rule's own
        // output.
        for (int run = 0; run < 2; ++run) {
            const Json all = cli({"auto-rules", "execute", "--uuid", uuid, "--all", "--confirm"});
            ASSERT_EQ(all["total"], 1) << c.source << " " << all.dump();
            EXPECT_EQ(all["items"][0]["file_path"], (source + "/a.txt").toStdString());
        }
    }
}

TEST_F(CommandLineRoad, ARunTheLoopGuardStopsIsReportedAsNotExecuted) {
    // The template fits its own result: without a guard a.txt would become a_v2.txt, then
    // a_v2_v2.txt, and so on.
    const Rule rule = saveRule({step(ActionType::renameFile, {}, QStringLiteral("{FileName}_v2"))});
    // Each file is the rule's own output of a moment ago when the command line asks for a run on it
    // (produced here, so that only one start of the executable stands between).
    const auto produced = [&](const QString &name) {
        const QString path = files.write("in/" + name + ".txt", name.toUtf8());
        // Runs the rule in this process with all confirmations given. This first rename has to
        // take place, or the guard would have nothing to stop afterwards.
        const Json renamed = awaitTask(tools.execute(path, rule.uuid, McpExecutionConfirmations::all()));
        EXPECT_TRUE(renamed["executed"].get<bool>()) << renamed.dump();
        return in + "/" + name + "_v2.txt";
    };
    const Json single = cli({"auto-rules", "execute", "--uuid", rule.uuid, "--path", produced("a"), "--confirm"});
    // A stopped run is no failure: the request succeeded and the rule matched, and only "executed"
    // tells that nothing happened.
    EXPECT_TRUE(single["success"].get<bool>());
    EXPECT_TRUE(single["matched"].get<bool>());
    EXPECT_FALSE(single["executed"].get<bool>());
    EXPECT_EQ(single["message"], "Rule not executed: a rule step produced this file less than 5 s ago, and the 5 s "
                                 "loop guard stopped the chain. Nothing was changed.");
    // Since nothing was changed there is no task to offer for a rollback, although a skipped one
    // is kept in the store, as the list below shows.
    EXPECT_FALSE(single.contains("task_id"));

    // In a batch the same stop has a count and a status of its own, apart from successes and
    // errors.
    const Json batch = cli({"auto-rules", "execute", "--uuid", rule.uuid, "--paths", produced("b"), "--confirm"});
    EXPECT_EQ(batch["skipped_count"], 1) << batch.dump();
    EXPECT_EQ(batch["items"][0]["status"], "skipped");
    EXPECT_TRUE(treeIs(in, {{"a_v2.txt", file("a")}, {"b_v2.txt", file("b")}}));

    // The two runs that renamed completed their tasks; the two the guard stopped completed none.
    QStringList statuses;
    for (const TaskAudit &audit : ExecutionTaskRepository(db.store()).listTaskAudits(uid)) {
        // Status and record ids in one text, such as "completed:[3]" or "skipped:[]". After
        // sorting, the completed ones come first.
        statuses << audit.status + ":" + audit.operationLogIdsJson;
    }
    statuses.sort();
    // Has to hold before the entries are read by position below.
    ASSERT_EQ(statuses.size(), 4) << statuses.join(' ').toStdString();
    EXPECT_TRUE(statuses[0].startsWith("completed:[") && statuses[0] != "completed:[]")
        << statuses[0].toStdString();
    EXPECT_TRUE(statuses[1].startsWith("completed:[") && statuses[1] != "completed:[]")
        << statuses[1].toStdString();
    EXPECT_EQ(statuses.mid(2), (QStringList{"skipped:[]", "skipped:[]"}));
}

TEST_F(CommandLineRoad, NestedConditionJsonIsStoredAsATreeAndGroupsNoReaderTakesAreRefused) {
    // The extension is txt, and either the name contains "report" or the size is above 1 MB.
    const QString grouped =
        R"([{"type":"ext","op":"contains","value":"txt"},{"isGroup":true,"logic":"OR","items":[)"
        R"({"type":"name","op":"contains","value":"report"},{"type":"size","op":"greaterThan","value":"1MB"}]}])";
    const Json created = cli({"auto-rules", "create", "--name", "Grouped", "--source", in, "--conditions-json",
                              grouped, "--action", "move:" + out, "--enable"});
    ASSERT_EQ(created["status"], "created") << created.dump();
    const Json &rule = created["data"];
    // Both sides are parsed first, so the order of the keys does not matter. The stored form adds
    // "isGroup": false to each plain condition.
    EXPECT_EQ(Json::parse(rule["conditions_json"].get<std::string>()),
              Json::parse(R"([{"type":"ext","op":"contains","value":"txt","isGroup":false},)"
                          R"({"isGroup":true,"logic":"OR","items":[)"
                          R"({"type":"name","op":"contains","value":"report","isGroup":false},)"
                          R"({"type":"size","op":"greaterThan","value":"1MB","isGroup":false}]}])"));
    // Counts the three plain conditions; the group around two of them is not counted.
    EXPECT_EQ(rule["condition_count"], 3);
    const QString uuid = QString::fromStdString(rule["uuid"].get<std::string>());
    // The group decides: a small report matches through its name, a small note through nothing.
    files.write("in/report.txt", "r");
    files.write("in/notes.txt", "n");
    // Passes the extension condition, but its name lacks "report" and it holds a single byte, so
    // neither side of the OR is met.
    EXPECT_EQ(code(cli({"auto-rules", "execute", "--uuid", uuid, "--path", "in/notes.txt", "--confirm"})),
              "Err_RuleNotMatched");
    EXPECT_TRUE(cli({"auto-rules", "execute", "--uuid", uuid, "--path", "in/report.txt", "--confirm"})["executed"]
                    .get<bool>());
    EXPECT_TRUE(treeIs(out, {{"report.txt", file("r")}}));

    // Groups as the evaluator reads them: no "items" is an empty group, no "logic" is OR; nesting
    // goes as deep as the evaluator goes.
    const auto nested = [](int depth) {
        QString tree = R"({"type":"name","value":"x"})";
        for (int i = 0; i < depth; ++i) {
            tree = R"({"isGroup":true,"items":[)" + tree + "]}";
        }
        return "[" + tree + "]";
    };
    const Json bare = cli({"auto-rules", "create", "--name", "Bare", "--source", in, "--conditions-json",
                           R"([{"isGroup":true,"items":null}])", "--action", "move:" + out});
    EXPECT_EQ(Json::parse(bare["data"]["conditions_json"].get<std::string>()),
              Json::parse(R"([{"isGroup":true,"logic":"OR","items":[]}])"));
    // The deepest tree still accepted; the last refused case below goes one level further.
    EXPECT_EQ(cli({"auto-rules", "create", "--name", "Deep", "--source", in, "--conditions-json", nested(50),
                   "--action", "move:" + out})["status"],
              "created");
    // Each entry breaks one rule of the format. The lower-case "and" shows that the logic has to
    // be spelled exactly.
    const struct {
        QString tree;
        std::string message;
    } refused[] = {
        {R"([{"isGroup":true,"items":{"type":"ext"}}])", R"(A condition group's "items" must be a list)"},
        {R"([{"isGroup":true,"items":[1]}])", "Each condition must be a JSON object"},
        {R"(["ext"])", "Each condition must be a JSON object"},
        {R"([{"isGroup":true,"logic":"and","items":[]}])", R"(A condition group's "logic" must be "AND" or "OR")"},
        {nested(51), "Condition groups nest at most 50 levels deep"},
    };
    for (const auto &r : refused) {
        const Json answer = cli({"auto-rules", "create", "--name", "Refused", "--source", in, "--conditions-json",
                                 r.tree, "--action", "move:" + out});
        EXPECT_EQ(code(answer), "INVALID_PARAMETER") << r.tree.toStdString();
        EXPECT_EQ(answer["error"]["message"], r.message) << r.tree.toStdString();
    }
    // Grouped, Bare and Deep. A refused rule is not stored, not even in part.
    EXPECT_EQ(cli({"auto-rules", "list"})["data"]["count"], 3);
}

TEST_F(CommandLineRoad, CreateReadsTheShortFormsWithWarningsAndMarksIncompleteRules) {
    // The comma separates two parts, and only the first has a type prefix. The second draws the
    // warning, and both stand in the one extension condition read back below.
    const Json created = cli({"auto-rules", "create", "--name", "Pics", "--source", in, "--condition", "ext:jpg,png",
                              "--action", "move:" + out});
    ASSERT_EQ(created["status"], "created") << created.dump();
    EXPECT_EQ(created["warnings"], Json::parse(R"(["Condition \"png\" has no type prefix (e.g. \"ext:jpg\"). Treated as filename match."])"));
    // The key is left out for a complete rule; it is not present as false.
    EXPECT_FALSE(created.contains("incomplete"));
    const QString uuid = QString::fromStdString(created["data"]["uuid"].get<std::string>());
    const Json shown = cli({"auto-rules", "show", "--uuid", uuid});
    EXPECT_EQ(shown["data"]["conditions"][0]["type"], "extensionFilter");
    EXPECT_EQ(shown["data"]["conditions"][0]["value"], "jpg,png");

    // The action has no destination, which is enough to mark the rule as incomplete. The request
    // is answered with that mark and a reason instead of an error code.
    const Json incomplete =
        cli({"auto-rules", "create", "--name", "Bare", "--source", in, "--condition", "report,ext:pdf", "--action", "move"});
    EXPECT_TRUE(incomplete["incomplete"].get<bool>());
    EXPECT_EQ(incomplete["incomplete_reason"],
              "Rule is missing required fields (conditions, actions, destination path, or rename template)");
    EXPECT_EQ(incomplete["warnings"].size(), 2u);
}

TEST_F(CommandLineRoad, FoldersNamedRelativelyAreTheCallersFolders) {
    // The caller works in `files`; this process, standing in for the window, works elsewhere.
    const Json created = cli({"auto-rules", "create", "--name", "Here", "--source", "in", "--condition", "ext:txt",
                              "--action", "move:out/sorted", "--enable"});
    ASSERT_EQ(created["status"], "created") << created.dump();
    EXPECT_EQ(created["data"]["source_dirs"][0], in.toStdString());
    EXPECT_EQ(created["data"]["actions"][0]["destination"], (out + "/sorted").toStdString());
    const QString uuid = QString::fromStdString(created["data"]["uuid"].get<std::string>());
    files.write("in/a.txt", "a");
    const Json executed = cli({"auto-rules", "execute", "--uuid", uuid, "--path", "in/a.txt", "--confirm"});
    ASSERT_TRUE(executed["executed"].get<bool>()) << executed.dump();
    // Nothing here creates out/sorted beforehand; the move makes the missing folder.
    EXPECT_EQ(readFile(out + "/sorted/a.txt"), "a");

    // The target of a protection rule is resolved in the same way. Left relative, it would protect
    // a folder that depends on where the window was started.
    const Json guarded = cli({"watchdog", "create", "--target", "out", "--type", "dir", "--nature", "blacklist"});
    EXPECT_EQ(guarded["data"]["target"], out.toStdString());
}

TEST_F(CommandLineRoad, ARuleIsPreviewedInItsOwnFoldersBeforeItIsEnabled) {
    // Leaving out --enable creates the rule switched off.
    const Json created =
        cli({"auto-rules", "create", "--name", "Later", "--source", in, "--condition", "ext:txt", "--action", "move:" + out});
    ASSERT_EQ(created["data"]["is_enabled"], false) << created.dump();
    const QString uuid = QString::fromStdString(created["data"]["uuid"].get<std::string>());
    const QString waiting = files.write("in/a.txt");
    const Json preview = cli({"auto-rules", "preview", "--uuid", uuid, "--path", waiting});
    EXPECT_TRUE(preview["matched"].get<bool>()) << preview.dump();
    EXPECT_EQ(preview["workspace_id"], ToolService::_buildSourceDirId(in).toStdString());
    EXPECT_EQ(preview["preview_steps"][0]["target_path"], (out + "/a.txt").toStdString());

    // Only its own folders join the workspace, and only for a preview: nothing runs.
    EXPECT_EQ(code(cli({"auto-rules", "preview", "--uuid", uuid, "--path", files.write("elsewhere/a.txt")})),
              "Err_PermissionDenied");
    // The same rule and file as in the preview: while the rule is off, its folder is no workspace
    // for an execution, confirmed or not.
    EXPECT_EQ(code(cli({"auto-rules", "execute", "--uuid", uuid, "--path", waiting, "--confirm"})),
              "Err_PermissionDenied");
    EXPECT_TRUE(QFileInfo::exists(waiting));
}

TEST_F(CommandLineRoad, APathTheSystemRefusesAsTooLongIsAnInvalidPath) {
    const Rule rule = saveRule({step(ActionType::copyFile, out)});
    // 256 letters and ".txt" make a single name of 260 bytes, above the 255 that common file
    // systems allow.
    const QString longName = in + u'/' + QString(256, u'n') + QStringLiteral(".txt");
    QString longPath = in;
    // Grows by 201 bytes a round until the whole path reaches the Linux limit of 4096. Each name
    // has only 200 letters, so here the total length alone is too much. The size is taken in UTF-8
    // because the system counts bytes, not characters.
    while (longPath.toUtf8().size() < 4096) {
        longPath += u'/' + QString(200, u'd');
    }
    for (const QString &path : {longName, longPath}) {
        const Json answer = cli({"auto-rules", "preview", "--uuid", rule.uuid, "--path", path});
        EXPECT_EQ(code(answer), "Err_InvalidPath");
        EXPECT_EQ(answer["error"]["message"], "Path too long");
    }
    // In a batch the long path fails as an item, with the same code and message, and the request
    // as a whole is still answered.
    const Json batch = cli({"auto-rules", "execute", "--uuid", rule.uuid, "--paths", longName, "--confirm"});
    EXPECT_EQ(batch["items"][0]["error"]["code"], "Err_InvalidPath");
    EXPECT_EQ(batch["items"][0]["error"]["message"], "Path too long");
}

// Every command the handler knows reaches its operation with the keys it reads; the answer names
// the operation (its tool id) or is the handler's own.
TEST_F(CommandLineRoad, EveryCommandReachesItsOperation) {
    // The rule has to last through the list, since many requests name it; the request that deletes
    // it therefore stands near the end.
    const Rule rule = saveRule({step(ActionType::moveFile, out)});
    const std::string u = rule.uuid.toStdString();
    const std::string dir = in.toStdString();
    // The requests run in this order against one store, so the folder is added to the common ones
    // before it is removed. "none" is a uuid that no entry has, which leads to the not-found
    // answer of the operation concerned.
    const struct {
        std::string request;
        std::string expected;
    } cases[] = {
        {R"({"command":"auto-rules.list","enabled":"true"})", "rules.list"},
        {R"({"command":"auto-rules.show","uuid":")" + u + R"("})", "rules.get"},
        {R"({"command":"auto-rules.update","uuid":")" + u + R"(","name":"renamed"})", "rules.update"},
        {R"({"command":"auto-rules.toggle","uuid":")" + u + R"(","enabled":true})", "rules.toggle"},
        {R"({"command":"auto-rules.reorder","uuids":[")" + u + R"("]})", "rules.reorder"},
        {R"({"command":"auto-rules.stats","uuid":")" + u + R"("})", "rules.stats"},
        {R"({"command":"auto-rules.preview","uuid":")" + u + R"(","path":")" + dir + R"("})", "watchdog.preview_operation"},
        {R"({"command":"auto-rules.preview","uuid":")" + u + R"("})", "INVALID_PARAMETER"},
        {R"({"command":"auto-rules.execute","uuid":")" + u + R"(","path":""})", "INVALID_PARAMETER"},
        {R"({"command":"auto-rules.execute-batch","uuid":")" + u + R"(","paths":[]})", "INVALID_PARAMETER"},
        {R"({"command":"auto-rules.execute-all"})", "INVALID_PARAMETER"},
        {R"({"command":"auto-rules.toggle","uuid":")" + u + R"("})", "INTERNAL_ERROR"},
        {R"({"command":"auto-rules.create","name":"x","source":"/s","condition":"a","conditions-json":"{\"type\":\"name\"}","action":"move:/d"})",
         "INVALID_JSON"},
        {R"({"command":"auto-rules.update"})", "INVALID_PARAMETER"},
        {R"({"command":"logs.list"})", "logs"},
        {R"({"command":"logs.show","task_id":"task_none"})", "Err_TaskNotFound"},
        {R"({"command":"logs.rollback","task_id":"task_none"})", "ROLLBACK_CONFIRM_REQUIRED"},
        {R"({"command":"watchdog.list"})", "watchdog.rules.list"},
        {R"({"command":"watchdog.create","target":")" + dir + R"(","type":"dir","nature":"blacklist","disable":"true"})",
         "watchdog.rules.create"},
        {R"({"command":"watchdog.show","uuid":"none"})", "Err_WatchdogRuleNotFound"},
        {R"({"command":"watchdog.update","uuid":"none"})", "Err_WatchdogRuleNotFound"},
        {R"({"command":"watchdog.toggle","uuid":"none","enabled":false})", "Err_WatchdogRuleNotFound"},
        {R"({"command":"watchdog.delete","uuid":"none"})", "DELETE_CONFIRM_REQUIRED"},
        {R"({"command":"condition-templates.create","name":"t","json":"[]"})", "resources.condition_templates.create"},
        {R"({"command":"condition-templates.list"})", "resources.condition_templates.list"},
        {R"({"command":"condition-templates.show","uuid":"none"})", "Err_TemplateNotFound"},
        {R"({"command":"condition-templates.update","uuid":"none"})", "Err_TemplateNotFound"},
        {R"({"command":"condition-templates.delete","uuid":"none"})", "DELETE_CONFIRM_REQUIRED"},
        {R"({"command":"action-templates.create","name":"t","actions":"[]"})", "resources.action_templates.create"},
        {R"({"command":"action-templates.list"})", "resources.action_templates.list"},
        {R"({"command":"action-templates.show","uuid":"none"})", "Err_TemplateNotFound"},
        {R"({"command":"action-templates.update","uuid":"none","actions":null})", "Err_TemplateNotFound"},
        {R"({"command":"action-templates.delete","uuid":"none"})", "DELETE_CONFIRM_REQUIRED"},
        {R"({"command":"file-types.create","name":"docs","extensions":" pdf , doc"})", "resources.file_type_groups.create"},
        {R"({"command":"file-types.list"})", "resources.file_type_groups.list"},
        {R"({"command":"file-types.show","uuid":"none"})", "Err_GroupNotFound"},
        {R"({"command":"file-types.update","uuid":"none"})", "Err_GroupNotFound"},
        {R"({"command":"file-types.delete","uuid":"none"})", "DELETE_CONFIRM_REQUIRED"},
        {R"({"command":"common-dirs.add","path":")" + dir + R"("})", "resources.common_dirs.add"},
        {R"({"command":"common-dirs.list"})", "resources.common_dirs.list"},
        {R"({"command":"common-dirs.remove","path":")" + dir + R"("})", "resources.common_dirs.remove"},
        {R"({"command":"auto-rules.delete","uuid":")" + u + R"(","confirm":true})", "rules.delete"},
        {R"({"command":"feedback.show"})", "INVALID_PARAMETER"},
        {R"({"command":"ping"})", "UNKNOWN_COMMAND"},
        {R"({})", "UNKNOWN_COMMAND"},
    };
    for (const auto &c : cases) {
        const Json answer = handle(c.request.c_str());
        // The tool id is looked at first, then the error code, then the list of logs. If none is
        // there, the whole answer is compared, so that the failure shows it.
        const std::string got = answer.contains("tool_id") ? answer["tool_id"].get<std::string>()
                                : answer.contains("error") ? code(answer)
                                : answer.contains("logs")  ? "logs"
                                                           : answer.dump();
        EXPECT_EQ(got, c.expected) << c.request << " -> " << answer.dump();
    }
    // With no command given, the name in the message is empty and the text ends after the colon
    // and the space.
    EXPECT_EQ(handle(R"({})")["error"]["message"], "Unknown command: ");
    EXPECT_EQ(handle(R"({"command":"status"})")["data"]["uid"], uid.toStdString());
}

// JSON the window cannot hold (nested past the reader's bound, a number past the largest double)
// is refused with an answer of its own, and the window goes on answering.
TEST_F(CommandLineRoad, JsonOptionsBeyondTheReadersBoundsAreRefusedAndTheWindowLives) {
    // 55000 lists inside one another: correct JSON, but a reader that recurses without a bound
    // could run out of stack on it.
    const QString deep = QString(55000, u'[') + QString(55000, u']');
    // The codes keep two things apart: JSON that is well formed but beyond the bounds is an
    // invalid parameter, while "[oops" is no JSON at all. The number 1e400 lies past the largest
    // double, about 1.8e308.
    const struct {
        QStringList options;
        std::string code;
    } cases[] = {
        {{"--conditions-json", deep, "--action", "move:" + out}, "INVALID_PARAMETER"},
        {{"--condition", "ext:pdf", "--actions-json", deep}, "INVALID_PARAMETER"},
        {{"--condition", "ext:pdf", "--actions-json", R"([{"type":"moveFile","destination":"/x","params":{"n":1e400}}])"},
         "INVALID_PARAMETER"},
        {{"--condition", "ext:pdf", "--actions-json", "[oops"}, "INVALID_JSON"},
    };
    for (const auto &c : cases) {
        const Json answer = cli(QStringList{"auto-rules", "create", "--name", "bounded", "--source", in} + c.options);
        // Cut to 80 characters so that a failure does not print the whole nest of brackets.
        EXPECT_EQ(code(answer), c.code) << c.options.join(u' ').left(80).toStdString() << " -> " << answer.dump();
    }
    EXPECT_TRUE(RuleRepository(db.store()).getAllRules(uid).isEmpty());
    // Answered by the same handler after all the refusals, which shows that they left it working.
    EXPECT_EQ(handle(R"({"command":"status"})")["data"]["uid"], uid.toStdString());
}

// A whitelist rule switched on lets through what every other rule blocks, built-in ones too: the
// window process asks for the confirm as the command line does.
TEST_F(CommandLineRoad, SwitchingAWhitelistRuleOnNeedsTheConfirm) {
    const QString target = files.mkdir("allowed");
    const std::string t = target.toStdString();
    // Neither "disable" nor "confirm" is given. A new rule is switched on by default, so creating
    // it counts as switching it on.
    const Json raw =
        handle((R"({"command":"watchdog.create","target":")" + t + R"(","type":"dir","nature":"whitelist"})")
                   .c_str());
    EXPECT_EQ(code(raw), "CONFIRM_REQUIRED") << raw.dump();
    EXPECT_EQ(raw["error"]["message"], "Enabling a whitelist rule requires --confirm");
    // The list may hold built-in rules as well, so only those of the user's level are counted; the
    // refused create must have left none.
    const Json rules = cli({"watchdog", "list"})["data"]["rules"];
    EXPECT_EQ(
        std::count_if(rules.begin(), rules.end(), [](const Json &rule) { return rule["level"] == "user"; }),
        0);

    // Created switched off, the whitelist rule lets nothing through yet and needs no confirmation.
    // The question comes with the toggle below.
    const Json off = cli(
        {"watchdog", "create", "--target", target, "--type", "dir", "--nature", "whitelist", "--disable"});
    ASSERT_EQ(off["status"], "created") << off.dump();
    const QString whitelist = QString::fromStdString(off["data"]["uuid"].get<std::string>());
    const Json refused = cli({"watchdog", "toggle", "--uuid", whitelist, "--enable"});
    EXPECT_EQ(code(refused), "CONFIRM_REQUIRED") << refused.dump();
    // Read back from the store, so the refusal is shown to have changed nothing.
    EXPECT_FALSE(cli({"watchdog", "show", "--uuid", whitelist})["data"]["is_enabled"].get<bool>());
    EXPECT_TRUE(
        cli({"watchdog", "toggle", "--uuid", whitelist, "--enable", "--confirm"})["data"]["is_enabled"]
            .get<bool>());

    // Confirming at creation does the same in one step as creating the rule off and confirming the
    // toggle.
    const Json on = cli(
        {"watchdog", "create", "--target", target, "--type", "dir", "--nature", "whitelist", "--confirm"});
    EXPECT_TRUE(on["data"]["is_enabled"].get<bool>()) << on.dump();
    // Switching a blacklist rule on only strengthens protection.
    const Json blacklist = cli(
        {"watchdog", "create", "--target", target, "--type", "dir", "--nature", "blacklist", "--disable"});
    const QString blocking = QString::fromStdString(blacklist["data"]["uuid"].get<std::string>());
    EXPECT_TRUE(
        cli({"watchdog", "toggle", "--uuid", blocking, "--enable"})["data"]["is_enabled"].get<bool>());
}

// A path holding U+0000 names, for the system, only what comes before it: it is refused where it
// enters, and a stored rule holding one runs no step.
TEST_F(CommandLineRoad, APathHoldingANulIsRefusedWhereItEntersAndAStoredOneRunsNoStep) {
    const QString secret = files.mkdir("Secret");
    ASSERT_EQ(cli({"watchdog", "create", "--target", secret, "--type", "dir", "--nature", "blacklist"})["status"],
              "created");
    // Read as text, the ".." parts cancel "sub" and "Secret", and the path leads to the
    // unprotected out folder. The system stops at the U+0000 and sees Secret/sub, inside the
    // protected folder. A check and a move would thus speak of two different places.
    const QString sneaking = secret + QStringLiteral("/sub") + QChar(u'\0') + QStringLiteral("/../../out");
    // The dump adds the quotes and writes the character as an escape, so the text can stand as a
    // JSON value without quotes around the placeholder below.
    const std::string escaped = Json(sneaking.toStdString()).dump();
    const QString actions =
        QStringLiteral(R"([{"type":"moveFile","destination":%1}])").arg(QString::fromStdString(escaped));
    const Json created = cli({"auto-rules", "create", "--name", "nul", "--source", in, "--condition", "ext:txt",
                              "--actions-json", actions});
    EXPECT_EQ(code(created), "INVALID_PARAMETER") << created.dump();
    EXPECT_TRUE(RuleRepository(db.store()).getAllRules(uid).isEmpty());

    // Saved past the create command, which has just refused the same destination, to show that the
    // run itself checks the path again.
    const Rule stored = saveRule({step(ActionType::moveFile, sneaking)});
    const QString path = files.write("in/a.txt", "a");
    // Cut at the U+0000, this names the source folder itself and not a file in it.
    const std::string nulPath = Json((in + QChar(u'\0') + "/a.txt").toStdString()).dump();
    const std::string nulTarget = Json(sneaking.toStdString()).dump();
    const std::string u = stored.uuid.toStdString();
    // Each command that takes a path has to refuse it on entry: a run on one file or on several, a
    // rule's source, a protection target, a common folder, and a path inside the parameters of a
    // template's action.
    for (const std::string &request : {
             R"({"command":"auto-rules.execute","uuid":")" + u + R"(","path":)" + nulPath + "}",
             R"({"command":"auto-rules.execute-batch","uuid":")" + u + R"(","paths":[)" + nulPath + "]}",
             R"({"command":"auto-rules.update","uuid":")" + u + R"(","source":)" + nulTarget + "}",
             R"({"command":"watchdog.create","type":"dir","nature":"whitelist","target":)" + nulTarget + "}",
             R"({"command":"common-dirs.add","path":)" + nulTarget + "}",
             R"({"command":"action-templates.create","name":"t","actions":[{"type":"copyFile","params":{"subPath":)" +
                 nulTarget + "}}]}",
         }) {
        EXPECT_EQ(code(handle(request.c_str())), "INVALID_PARAMETER") << request;
    }

    const Json executed = cli({"auto-rules", "execute", "--uuid", stored.uuid, "--path", path, "--confirm"});
    // A missing "success" counts as true and fails the check, so the answer has to say that the
    // run failed.
    EXPECT_FALSE(executed.value("success", true)) << executed.dump();
    EXPECT_TRUE(treeIs(in, {{"a.txt", file("a")}}));
    // The protected folder has to stay empty, without even a "sub" created on the way to the
    // destination.
    EXPECT_TRUE(treeIs(secret, {}));
}

} // namespace
} // namespace quillmarsh::test
