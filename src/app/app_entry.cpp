#include "app/api_client_startup.h"
#include "app/cloud_services_startup.h"
#include "app/composition_root.h"
#include "app/headless_window.h"
#include "core/app_info.h"
#include "core/app_logger.h"
#include "core/error_text.h"
#include "services/cli/cli_runner.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <memory>

namespace {

using namespace quillmarsh;

// The services, built over the database behind its version marker; when the database does not
// open, the failure is logged and the start goes on without them.
std::unique_ptr<CompositionRoot> buildServices(AppLogger *logger) {
    if (logger) {
        logger->info("main", "初始化数据库 ...");
    }
    try {
        return std::make_unique<CompositionRoot>();
    } catch (const std::exception &failure) {
        if (logger) {
            logger->error("main", "数据库初始化失败", errorText(failure));
        }
        std::fprintf(stderr, "[main] %s\n", errorText(failure).toUtf8().constData());
        return nullptr;
    }
}

// Window mode: the logger first, then the application information, before anything else logs;
// the services built go to services, which the caller keeps for the life of the process.
QCoro::Task<void> startWindowMode(std::unique_ptr<CompositionRoot> &services) {
    try {
        co_await AppLogger::init();
    } catch (const std::exception &failure) {
        // Without a log folder the program still runs; its lines are skipped.
        std::fprintf(stderr, "[main] %s\n", errorText(failure).toUtf8().constData());
    }
    AppLogger *logger = AppLogger::instance();
    if (logger) {
        logger->info("main", "初始化 AppInfo ...");
    }
    co_await AppInfo::init();
    if (logger) {
        const AppInfo info = AppInfo::instance();
        logger->info("main", "AppInfo: " + info.appName + " " + info.version + " (" + info.buildNumber + ")");
    }
    initializeRegion(logger);
    services = buildServices(logger);
    co_await initializeApiClient(logger);
    co_await initializeCrashReportingAndVersionCheck(logger);
    if (services) {
        services->start(RunMode::window);
    }
}

} // namespace

// Entry of the application library; the host executable calls it with the command line.
extern "C" Q_DECL_EXPORT int quillmarsh_app_main(int argc, char **argv) {
    // The mode is decided before any application object exists; the host hands over UTF-8.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromUtf8(argv[i]));
    }
    QCoreApplication app(argc, argv);
    if (CliRunner::isCliMode(arguments)) {
        // No display, no log file, no database: the runner talks to the window process.
        return QCoro::waitFor(CliRunner::run(arguments));
    }
    std::unique_ptr<CompositionRoot> services;
    QCoro::waitFor(startWindowMode(services));
    return runHeadlessWindow(app);
}
