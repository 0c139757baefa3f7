/*
 * Start-up steps that each log a line and then start their service; a null logger skips the line
 * but not the step.
 */
#include "app/cloud_services_startup.h"

#include "core/app_logger.h"
#include "data/services/region_service.h"
#include "services/cloud/crash_reporter.h"
#include "services/cloud/version_service.h"

namespace quillmarsh {

namespace {

void logStep(AppLogger *logger, const QString &step) {
    if (logger) {
        logger->info(QStringLiteral("main"), step);
    }
}

} // namespace

void initializeRegion(AppLogger *logger) {
    logStep(logger, QStringLiteral("初始化 RegionService ..."));
    RegionService::instance().init();
}

QCoro::Task<void> initializeCrashReportingAndVersionCheck(AppLogger *logger) {
    logStep(logger, QStringLiteral("初始化崩溃上报 ..."));
    // Runs before the first suspension, so crash reporting is initialised before the version
    // service's init begins.
    CrashReporter::init();
    logStep(logger, QStringLiteral("初始化版本检测 ..."));
    co_await VersionService::instance().init();
}

} // namespace quillmarsh
