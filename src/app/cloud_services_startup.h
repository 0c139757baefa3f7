#pragma once

#include <QCoroTask>

namespace quillmarsh {

class AppLogger;

// Start-up step "初始化 RegionService ...": the announcement region from the system's region.
void initializeRegion(AppLogger *logger);

// Start-up steps right after the API client: "初始化崩溃上报 ..." (the crash reporter with its
// hooks and the check of leftover crash markers) and "初始化版本检测 ..." (the version service).
QCoro::Task<void> initializeCrashReportingAndVersionCheck(AppLogger *logger);

} // namespace quillmarsh
