// Window mode until the window exists, and the command line against it, as real processes.
#include "services/cli/cli_ipc_client.h"
#include "services/cli/cli_ipc_secret.h"
#include "support/await_task.h"
#include "support/host_process.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>

using namespace quillmarsh;

namespace {

bool running() {
    return test::awaitTask(CliIpcClient::isServerRunning());
}

// The window processes started from the built executable without arguments.
QList<qint64> windowProcesses() {
    QList<qint64> found;
    const QString executable = QFileInfo(test::hostExecutable()).canonicalFilePath();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        const QByteArray commandLine = test::readFile("/proc/" + entry + "/cmdline");
        if (number && QFileInfo("/proc/" + entry + "/exe").canonicalFilePath() == executable &&
            commandLine.count('\0') == 1) {
            found.append(pid);
        }
    }
    return found;
}

// Ends every window process of the built executable when the scope ends, so that a failed
// check cannot leave a detached window holding the port for the tests after it.
struct WindowProcessesEnd {
    ~WindowProcessesEnd() {
        for (const qint64 pid : windowProcesses()) {
            ::kill(pid_t(pid), SIGTERM);
        }
        test::waitUntil([] { return windowProcesses().isEmpty(); });
    }
};

} // namespace

TEST(WindowMode, TheCommandLineNeedsNoDisplayAndTellsWhenNothingRuns) {
    ASSERT_FALSE(running());
    test::HostRun run = test::runHost({QStringLiteral("status")}, test::noDisplay());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(
        run.out,
        R"({"ok":true,"data":{"app_running":false,"app_version":"unknown","logged_in":false,"uid":null}})"
        "\n");
    run = test::runHost({QStringLiteral("auto-rules"), QStringLiteral("list")}, test::noDisplay());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, R"({"ok":false,"error":{"code":"APP_NOT_RUNNING",)"
                       R"("message":"Quillmarsh is not running. Start it with: Quillmarsh launch"}})"
                       "\n");
}

TEST(WindowMode, ServesTheCommandLineUntilStoppedBySignal) {
    for (const int stopSignal : {SIGTERM, SIGINT}) {
        QProcess window;
        window.setProcessEnvironment(test::offScreen());
        window.start(test::hostExecutable(), {});
        ASSERT_TRUE(test::waitUntil(running));
        QFile secret(CliIpcSecret::filePath());
        EXPECT_EQ(secret.permissions() &
                      ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                  0);

        // "gui.show" is answered by the window process itself.
        const IpcAnswer shown =
            test::awaitTask(CliIpcClient::send(cli_ipc::Json::parse(R"({"command":"gui.show"})")));
        EXPECT_EQ(shown.text, R"({"ok":true,"data":{"status":"shown"}})");
        // The command handler answers "status" itself; nobody has signed in.
        const test::HostRun status = test::runHost({QStringLiteral("status")}, test::offScreen());
        EXPECT_TRUE(status.out.startsWith(R"({"ok":true,"data":{"app_running":true,"app_version":")"));
        EXPECT_TRUE(status.out.endsWith(R"(,"logged_in":false,"uid":"guest"}})" "\n"));

        ::kill(pid_t(window.processId()), stopSignal);
        ASSERT_TRUE(window.waitForFinished(30000));
        EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(window.exitCode(), 0);
        EXPECT_FALSE(running());
    }
}

TEST(WindowMode, LaunchStartsTheWindowProcessDetachedAndFindsItRunningAfterwards) {
    ASSERT_FALSE(running());
    const WindowProcessesEnd ending;
    // The launching process ends at once although the window process keeps running.
    test::HostRun launch = test::runHost({QStringLiteral("launch")}, test::offScreen());
    EXPECT_EQ(launch.exitCode, 0);
    EXPECT_EQ(launch.out, "{\"ok\":true,\"data\":{\"status\":\"started\"}}\n");
    EXPECT_TRUE(running());
    launch = test::runHost({QStringLiteral("launch")}, test::offScreen());
    EXPECT_EQ(launch.out, "{\"ok\":true,\"data\":{\"status\":\"already_running\"}}\n");

    const QList<qint64> started = windowProcesses();
    ASSERT_EQ(started.size(), 1);
    ::kill(pid_t(started.first()), SIGTERM);
    EXPECT_TRUE(test::waitUntil([] { return !running() && windowProcesses().isEmpty(); }));
}
