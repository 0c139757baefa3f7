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

// Whether the process's environment holds this exact line, for example "LOCALAPPDATA=/tmp/x".
bool carries(qint64 pid, const QByteArray &line) {
    return test::readFile(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0').contains(line);
}

// The window processes this test process started, itself or through the command line: those of
// the built executable without arguments whose data folder is this process's own. Windows of the
// same build that others run (other tests beside this one, a window in another network namespace)
// have folders of their own.
QList<qint64> ownWindowProcesses() {
    QList<qint64> found;
    const QString executable = QFileInfo(test::hostExecutable()).canonicalFilePath();
    const QByteArray ownDataFolder = "LOCALAPPDATA=" + qgetenv("LOCALAPPDATA");
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && QFileInfo("/proc/" + entry + "/exe").canonicalFilePath() == executable &&
            test::readFile("/proc/" + entry + "/cmdline").count('\0') == 1 && carries(pid, ownDataFolder)) {
            found.append(pid);
        }
    }
    return found;
}

// Ends the window processes this test started when the scope ends, so that a failed check cannot
// leave a detached window holding the port for the tests after it.
struct OwnWindowProcessesEnd {
    ~OwnWindowProcessesEnd() {
        for (const qint64 pid : ownWindowProcesses()) {
            ::kill(pid_t(pid), SIGTERM);
        }
        test::waitUntil([] { return ownWindowProcesses().isEmpty(); });
    }
};

// Whether this process may make a network namespace and bring up its loopback device there.
bool canMakeANetworkNamespace() {
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral("ip"), QStringLiteral("link"),
                                            QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")});
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// A window of the same build that another runs: in a network namespace of its own, where it serves
// its own IPC port, with data folders of its own. Ended when it goes.
class ForeignWindow {
public:
    explicit ForeignWindow(const QString &dataRoot) {
        for (const auto &[name, folder] : test::makeDataFolders(dataRoot)) {
            environment_.insert(QString::fromLatin1(name), folder);
        }
        process_.setProcessEnvironment(environment_);
        // The shell becomes the window (exec): the process started is the window process.
        process_.start(QStringLiteral("unshare"),
                       {QStringLiteral("--net"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral(R"(ip link set lo up && exec "$0")"), test::hostExecutable()});
    }
    ~ForeignWindow() { end(); }
    ForeignWindow(const ForeignWindow &) = delete;
    ForeignWindow &operator=(const ForeignWindow &) = delete;

    // Whether it runs and answers the command line in its own namespace.
    bool serves() {
        if (process_.state() != QProcess::Running) {
            return false;
        }
        const test::HostRun status = test::runProgram(
            QStringLiteral("nsenter"),
            {QStringLiteral("--net=/proc/%1/ns/net").arg(process_.processId()), QStringLiteral("--"),
             test::hostExecutable(), QStringLiteral("status")},
            environment_);
        return status.out.contains(R"("app_running":true)");
    }
    // Ends it by the signal a session's end sends; answers its exit code (-1 when it did not end
    // normally).
    int end() {
        if (process_.state() == QProcess::Running) {
            ::kill(pid_t(process_.processId()), SIGTERM);
        }
        const bool ended = process_.waitForFinished(30000) || process_.state() == QProcess::NotRunning;
        return ended && process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

private:
    QProcessEnvironment environment_ = test::offScreen();
    QProcess process_;
};

// "launch" starts a detached window and finds it running afterwards; the window is then ended by
// the signal a session's end sends.
void launchAndEndTheWindow() {
    ASSERT_FALSE(running());
    const OwnWindowProcessesEnd ending;
    // The launching process ends at once although the window process keeps running.
    test::HostRun launch = test::runHost({QStringLiteral("launch")}, test::offScreen());
    EXPECT_EQ(launch.exitCode, 0);
    EXPECT_EQ(launch.out, "{\"ok\":true,\"data\":{\"status\":\"started\"}}\n");
    EXPECT_TRUE(running());
    launch = test::runHost({QStringLiteral("launch")}, test::offScreen());
    EXPECT_EQ(launch.out, "{\"ok\":true,\"data\":{\"status\":\"already_running\"}}\n");

    const QList<qint64> started = ownWindowProcesses();
    ASSERT_EQ(started.size(), 1);
    ::kill(pid_t(started.first()), SIGTERM);
    EXPECT_TRUE(test::waitUntil([] { return !running() && ownWindowProcesses().isEmpty(); }));
}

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
    launchAndEndTheWindow();
}

// A window of the same build in another network namespace is neither counted nor ended.
TEST(WindowMode, LaunchCountsAndEndsOnlyItsOwnWindowBesideAWindowOfAnotherNetworkNamespace) {
    if (!canMakeANetworkNamespace()) {
        GTEST_SKIP() << "no network namespace with a loopback device can be made here "
                        "(\"unshare --net ip link set lo up\" failed: it needs root or CAP_SYS_ADMIN, and iproute2)";
    }
    const test::TempFolder foreignData;
    ForeignWindow foreign(foreignData.path());
    ASSERT_TRUE(test::waitUntil([&] { return foreign.serves(); })) << "the window of the other namespace never served";

    launchAndEndTheWindow();

    EXPECT_TRUE(foreign.serves()) << "the window of the other namespace was ended";
    EXPECT_EQ(foreign.end(), 0);
}
