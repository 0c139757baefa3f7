// The command line against the running program: a window process started from the built
// executable serves "auto-rules" commands through its command handler, tool service and engine.
#include "services/cli/cli_ipc_client.h"
#include "support/await_task.h"
#include "support/file_tree.h"
#include "support/host_process.h"
#include "support/test_environment.h"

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

} // namespace

TEST(CommandLineRoad, CreatesExecutesAndRollsBackAgainstTheRunningProgram) {
    ASSERT_FALSE(running());
    QProcess window;
    window.setProcessEnvironment(test::offScreen());
    window.start(test::hostExecutable(), {});
    ASSERT_TRUE(test::waitUntil(running));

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

    ::kill(pid_t(window.processId()), SIGTERM);
    ASSERT_TRUE(window.waitForFinished(30000));
    EXPECT_EQ(window.exitCode(), 0);
}

TEST(CommandLineRoad, BuiltInProtectionGuardsACallerWhoNeverSignedIn) {
    ASSERT_FALSE(running());
    QProcess window;
    window.setProcessEnvironment(test::offScreen());
    window.start(test::hostExecutable(), {});
    ASSERT_TRUE(test::waitUntil(running));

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

    ::kill(pid_t(window.processId()), SIGTERM);
    ASSERT_TRUE(window.waitForFinished(30000));
    EXPECT_EQ(window.exitCode(), 0);
}
