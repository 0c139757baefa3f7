#include "app/headless_window.h"
#include "core/app_info.h"
#include "core/app_logger.h"
#include "core/error_text.h"
#include "data/services/database_service.h"
#include "services/cli/cli_runner.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>

namespace {

using namespace quillmarsh;

// The database behind its version marker; a failure is logged and the start goes on without it.
void openDatabase(AppLogger *logger) {
    if (logger) {
        logger->info("main", "初始化数据库 ...");
    }
    try {
        DatabaseService::instance().init();
    } catch (const std::exception &failure) {
        if (logger) {
            logger->error("main", "数据库初始化失败", errorText(failure));
        }
        std::fprintf(stderr, "[main] %s\n", errorText(failure).toUtf8().constData());
    }
}

// Window mode: the logger first, then the application information, before anything else logs.
QCoro::Task<void> startWindowMode() {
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
    openDatabase(logger);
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
    QCoro::waitFor(startWindowMode());
    return runHeadlessWindow(app);
}
