// The command line against the running program: a window process started from the built
// executable serves "auto-rules" and "watchdog" commands through its command handler, tool
// service and engine.
#include "services/cli/cli_ipc_client.h"
#include "support/arrivals.h"
#include "support/await_task.h"
#include "support/file_tree.h"
#include "support/host_process.h"
#include "support/other_volume.h"
#include "support/test_environment.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>

using namespace quillmarsh;
using Json = nlohmann::ordered_json;

namespace {

bool running() {
    return test::awaitTask(CliIpcClient::isServerRunning());
}

Json cli(const QStringList &arguments) {
    const test::HostRun run = test::runHost(arguments, test::noDisplay());
    return Json::parse(run.out.toStdString());
}

QString textOf(const Json &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Creates an enabled rule through the command line; answers its uuid.
QString createRule(const QStringList &options) {
    const Json created = cli(QStringList{"auto-rules", "create", "--name", "Rule", "--enable"} + options);
    EXPECT_EQ(created["status"], "created") << created.dump();
    return textOf(created["data"]["uuid"]);
}

// The window process started from the built executable for each test, ended as a session's end
// ends it.
class CommandLineRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(running());
        window.setProcessEnvironment(test::offScreen());
        window.start(test::hostExecutable(), {});
        ASSERT_TRUE(test::waitUntil(running));
    }

    void TearDown() override {
        ::kill(pid_t(window.processId()), SIGTERM);
        ASSERT_TRUE(window.waitForFinished(30000));
        EXPECT_EQ(window.exitCode(), 0);
    }

    QProcess window;
};

} // namespace

TEST_F(CommandLineRoad, CreatesExecutesAndRollsBackAgainstTheRunningProgram) {
    test::TempFolder files;
    const QString in = files.mkdir("in");
    const QString out = files.mkdir("out");
    const QString file = files.write("in/a.txt", "a");
    const Json created = cli({"auto-rules", "create", "--name", "Copy", "--source", in, "--condition", "ext:txt",
                              "--action", "copy:" + out, "--enable"});
    ASSERT_EQ(created["status"], "created") << created.dump();
    const QString uuid = QString::fromStdString(created["data"]["uuid"].get<std::string>());

    const Json preview = cli({"auto-rules", "preview", "--uuid", uuid, "--path", file});
    EXPECT_EQ(preview["preview_steps"][0]["target_path"], (out + "/a.txt").toStdString());
    const Json executed = cli({"auto-rules", "execute", "--uuid", uuid, "--path", file, "--confirm"});
    ASSERT_TRUE(executed["executed"].get<bool>()) << executed.dump();
    EXPECT_TRUE(test::treeIs(out, {{"a.txt", test::file("a")}}));

    const QString taskId = QString::fromStdString(executed["task_id"].get<std::string>());
    const Json rolledBack = cli({"logs", "rollback", "--task-id", taskId, "--confirm"});
    EXPECT_EQ(rolledBack["status"], "rolled_back") << rolledBack.dump();
    EXPECT_TRUE(test::treeIs(out, {}));
    EXPECT_TRUE(test::treeIs(in, {{"a.txt", test::file("a")}}));
}

TEST_F(CommandLineRoad, BuiltInProtectionGuardsACallerWhoNeverSignedIn) {
    ASSERT_EQ(cli({"status"})["data"]["logged_in"], false);
    const Json listed = cli({"watchdog", "list"});
    bool guardsEtc = false;
    for (const Json &rule : listed["data"]["rules"]) {
        guardsEtc = guardsEtc || (rule["uuid"] == "watchdog-linux-etc" && rule["level"] == "system");
    }
    EXPECT_TRUE(guardsEtc) << listed.dump();
    const Json preview = cli({"auto-rules", "preview", "--uuid", "none", "--path", "/etc/hostname"});
    EXPECT_EQ(preview["error"]["code"], "Err_PermissionDenied") << preview.dump();
    EXPECT_EQ(preview["error"]["message"].get<std::string>().rfind("Target path is blocked by protection policy: ", 0),
              0u)
        << preview.dump();
}

// A blacklist created while "execute --all" moves files into its folder in batches is in force
// from its answer on: no file arrives there after it.
TEST_F(CommandLineRoad, NoFileArrivesInAFolderBlacklistedDuringExecuteAllAfterTheAnswer) {
    // Enough files that the batch is still moving them well after the first have arrived.
    constexpr int kFiles = 6000;
    constexpr int kArrivedBeforeTheRule = 200;
    test::TempFolder files;
    const QString in = files.mkdir("in");
    const QString out = files.mkdir("out");
    for (int i = 0; i < kFiles; ++i) {
        files.write(QStringLiteral("in/f%1.txt").arg(i));
    }
    const Json created = cli({"auto-rules", "create", "--name", "Move", "--source", in, "--condition", "ext:txt",
                              "--action", "move:" + out, "--enable"});
    ASSERT_EQ(created["status"], "created") << created.dump();
    const QString uuid = QString::fromStdString(created["data"]["uuid"].get<std::string>());

    QProcess executeAll;
    executeAll.setProcessEnvironment(test::noDisplay());
    executeAll.start(test::hostExecutable(), {"auto-rules", "execute", "--uuid", uuid, "--all", "--confirm"});
    ASSERT_TRUE(test::waitUntil([&] {
        return test::fileNamesIn(out).size() >= kArrivedBeforeTheRule || executeAll.state() == QProcess::NotRunning;
    }));
    Json request{{"command", "watchdog.create"}, {"target", out.toStdString()}, {"type", "dir"},
                 {"nature", "blacklist"}, {"description", nullptr}, {"disable", nullptr}};
    const IpcAnswer answer = test::awaitTask(CliIpcClient::send(std::move(request)));
    const QStringList atTheAnswer = test::fileNamesIn(out);
    EXPECT_EQ(Json::parse(answer.text.toStdString())["status"], "created") << answer.text.toStdString();

    ASSERT_TRUE(test::waitUntil([&] { return executeAll.state() == QProcess::NotRunning; }, 120000));
    const Json executed = Json::parse(executeAll.readAllStandardOutput().toStdString());
    const QStringList arrived = test::expectNoneArrivedSince(out, atTheAnswer);
    ASSERT_LT(arrived.size(), kFiles) << "the batch ended before the rule was created";
    // Every file is answered once: moved before the rule, or refused on its own road and left.
    EXPECT_EQ(executed["processed_count"], kFiles);
    EXPECT_EQ(executed["success_count"], arrived.size());
    EXPECT_EQ(test::fileNamesIn(in).size() + arrived.size(), kFiles);
}

// A rename followed by a move: the move starts from a name that is not on disk yet, and is judged
// by the folder the rename leaves the file in.
TEST_F(CommandLineRoad, AMoveAfterARenameIsCrossVolumeOnlyWhenItsTargetIsOnAnotherDisk) {
    test::TempFolder files;
    QTemporaryDir shm(QStringLiteral("/dev/shm/quillmarsh-test-XXXXXX"));
    const std::optional<QString> far = test::otherVolume(shm, files.path());
    if (!far) {
        GTEST_SKIP() << "no second volume on this machine";
    }
    const QString in = files.mkdir("in");
    const QString near = files.mkdir("out");
    const QStringList names{"a.txt", "b.txt"};
    for (const QString &name : names) {
        files.write("in/" + name, name.toUtf8());
    }
    const auto renameThenMoveTo = [&](const QString &destination) {
        const QString actions =
            QStringLiteral(R"([{"type":"renameFile","rename_template":"{Year}-{Month}_{Date}_{FileName}"},)"
                           R"({"type":"moveFile","destination":"%1"}])")
                .arg(destination);
        return createRule({"--source", in, "--condition", "ext:txt", "--actions-json", actions});
    };
    const QString nearRule = renameThenMoveTo(near);
    const QString farRule = renameThenMoveTo(*far);

    // The preview's verdict, and where it sends each file.
    std::map<QString, QString> nearTargets;
    for (const auto &[rule, crossVolume] : {std::pair{nearRule, false}, std::pair{farRule, true}}) {
        for (const QString &name : names) {
            const Json preview = cli({"auto-rules", "preview", "--uuid", rule, "--path", in + "/" + name});
            ASSERT_EQ(preview["preview_steps"].size(), 2u) << preview.dump();
            const Json &move = preview["preview_steps"][1];
            EXPECT_EQ(move["is_cross_volume"], crossVolume) << preview.dump();
            EXPECT_EQ(preview["allowed"], !crossVolume) << preview.dump();
            EXPECT_EQ(preview["policy"]["required_flags"],
                      crossVolume ? Json::parse(R"(["allow_cross_volume"])") : Json::array())
                << preview.dump();
            if (!crossVolume) {
                nearTargets[name] = textOf(move["target_path"]);
            }
        }
    }

    // A batch grants no confirmation: the far move is refused and leaves every file as it was.
    const Json refused = cli({"auto-rules", "execute", "--uuid", farRule, "--all", "--confirm"});
    EXPECT_EQ(refused["success_count"], 0) << refused.dump();
    EXPECT_TRUE(test::treeIs(*far, {}));
    EXPECT_TRUE(test::treeIs(in, {{"a.txt", test::file("a.txt")}, {"b.txt", test::file("b.txt")}}));

    const Json executed = cli({"auto-rules", "execute", "--uuid", nearRule, "--all", "--confirm"});
    EXPECT_EQ(executed["success_count"], names.size()) << executed.dump();
    EXPECT_TRUE(test::treeIs(in, {}));
    for (const QString &name : names) {
        EXPECT_EQ(test::readFile(nearTargets[name]), name.toUtf8()) << nearTargets[name].toStdString();
    }
}

// Here a name may end in blanks: such a file is reached by its own name, whether the program
// listed it or a caller typed it, while stray blanks around a typed path still fall away.
TEST_F(CommandLineRoad, FilesWhoseNamesEndInBlanksArePreviewedAndExecuted) {
    test::TempFolder files;
    const QString in = files.mkdir("in");
    const QString out = files.mkdir("out");
    const QStringList names{"file-one.txt ", "file-two.txt  ", "file-plain.txt"};
    const auto writeFiles = [&] {
        for (const QString &name : names) {
            files.write("in/" + name, name.toUtf8());
        }
    };
    const auto expectAllMoved = [&](const Json &answer) {
        EXPECT_EQ(answer["success_count"], names.size()) << answer.dump();
        EXPECT_TRUE(test::treeIs(in, {}));
        test::FileTree moved;
        for (const QString &name : names) {
            moved[name] = test::file(name.toUtf8());
        }
        EXPECT_TRUE(test::treeIs(out, moved));
        QDir(out).removeRecursively();
        QDir().mkpath(out);
    };
    writeFiles();
    const QString rule = createRule({"--source", in, "--condition", "name:file", "--action", "move:" + out});
    // As each is typed: the real names as they stand, and the plain one with stray blanks.
    const QStringList typed{in + "/file-one.txt ", in + "/file-two.txt  ", " " + in + "/file-plain.txt "};

    for (qsizetype i = 0; i < names.size(); ++i) {
        const Json preview = cli({"auto-rules", "preview", "--uuid", rule, "--path", typed[i]});
        ASSERT_EQ(preview["matched"], true) << preview.dump();
        EXPECT_EQ(textOf(preview["file_path"]), in + "/" + names[i]) << preview.dump();
        EXPECT_EQ(textOf(preview["preview_steps"][0]["target_path"]), out + "/" + names[i]) << preview.dump();
    }
    expectAllMoved(cli({"auto-rules", "execute", "--uuid", rule, "--confirm", "--paths", typed.join(',')}));
    writeFiles();
    expectAllMoved(cli({"auto-rules", "execute", "--uuid", rule, "--all", "--confirm"}));
}
