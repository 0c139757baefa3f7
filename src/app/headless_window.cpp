#include "app/headless_window.h"

#include "core/app_logger.h"
#include "platform/stop_signals.h"
#include "services/cli/cli_ipc_client.h"
#include "services/cli/cli_ipc_server.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <cstdio>

namespace quillmarsh {

namespace {
void logInfo(const QString &message) {
    if (AppLogger *logger = AppLogger::instance()) {
        logger->info(QStringLiteral("main"), message);
    }
}

// True when this process now listens; false when another window process already does.
QCoro::Task<bool> startIpcServer(CliIpcServer &server) {
    logInfo(QStringLiteral("初始化 IPC 服务 ..."));
    try {
        co_await server.start();
        co_return true;
    } catch (const CliIpcBindError &) {
        co_return false;
    }
}

// The running window process is asked to show itself; its answer, or none, does not matter.
QCoro::Task<void> handOverToRunningProcess() {
    logInfo(QStringLiteral("IPC 端口已被占用，交给正在运行的实例"));
    cli_ipc::Json request = cli_ipc::Json::object();
    request["command"] = "gui.show";
    QCoro::Task<cli_ipc::Json> sending = CliIpcClient::send(std::move(request));
    co_await sending;
}
} // namespace

int runHeadlessWindow(QCoreApplication &app, CliIpcServer::CommandHandler handler) {
    CliIpcServer server(std::move(handler));
    if (!QCoro::waitFor(startIpcServer(server))) {
        QCoro::waitFor(handOverToRunningProcess());
        return 0;
    }
    platform::callOnStopSignals([&app] { app.exit(0); });
    std::fprintf(stdout, "Quillmarsh: the main window is not built yet; the command line is served on "
                         "127.0.0.1:19527 until the process is stopped (Ctrl+C).\n");
    std::fflush(stdout);
    return app.exec();
}

} // namespace quillmarsh
