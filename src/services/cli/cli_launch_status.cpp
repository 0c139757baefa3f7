// The two commands that ask whether the window process runs: "status" and "launch".
#include "services/cli/cli_ipc_client.h"
#include "services/cli/cli_runner.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QProcess>

namespace quillmarsh {

namespace {
// 150 pings with a pause of 200 ms before each make 30,000 ms, the 30 s named in the timeout
// message; change them together. The time the pings themselves take comes on top.
constexpr int kLaunchPings = 150;
constexpr std::chrono::milliseconds kLaunchPause{200};

cli_ipc::Json launchStatus(const char *status) {
    cli_ipc::Json data = cli_ipc::Json::object();
    data["status"] = status;
    return data;
}

// Starts the executable in window mode, detached, its standard streams on the null device so
// that a caller reading this process's output never waits for the window process.
QString startWindowProcess() {
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Empty text means started. That says only that the process exists, not that it answers yet,
    // which is why _handleLaunch pings afterwards.
    return process.startDetached() ? QString() : process.errorString();
}
} // namespace

QCoro::Task<int> CliRunner::_handleStatus() {
    const bool running = co_await CliIpcClient::isServerRunning();
    // Not running is a valid answer rather than an error: fixed data is printed and the exit code
    // is 0.
    if (!running) {
        Json data = Json::object();
        data["app_running"] = false;
        data["app_version"] = "unknown";
        data["logged_in"] = false;
        data["uid"] = nullptr;
        _outputOk(data);
        co_return 0;
    }
    Json request = Json::object();
    request["command"] = "status";
    QCoro::Task<IpcAnswer> sending = CliIpcClient::send(std::move(request));
    const IpcAnswer answer = co_await sending;
    co_return _outputResponse(answer);
}

QCoro::Task<int> CliRunner::_handleLaunch() {
    // Asked first, so that a launch while the window process answers does not start a second one.
    const bool running = co_await CliIpcClient::isServerRunning();
    if (running) {
        _outputOk(launchStatus("already_running"));
        co_return 0;
    }
    const QString failure = startWindowProcess();
    if (!failure.isEmpty()) {
        co_return _outputResponse(
            IpcAnswer::of(cli_ipc::errorResponse("LAUNCH_FAILED", "Failed to start Quillmarsh: " + failure)));
    }
    for (int attempt = 0; attempt < kLaunchPings; ++attempt) {
        // The pause comes before the ping because a process just started needs time to bind its
        // port.
        co_await QCoro::sleepFor(kLaunchPause);
        const bool started = co_await CliIpcClient::isServerRunning();
        if (started) {
            _outputOk(launchStatus("started"));
            co_return 0;
        }
    }
    // The detached process is not stopped on a timeout, so it may still come up later.
    co_return _outputResponse(IpcAnswer::of(cli_ipc::errorResponse(
        "LAUNCH_TIMEOUT", std::string("Launch timeout (30s). Please start Quillmarsh manually."))));
}

} // namespace quillmarsh
