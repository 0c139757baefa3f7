#pragma once

#include <QCoroTask>

namespace quillmarsh {

class AppLogger;

// Start-up step "初始化 API 客户端 ...": the API client over the system's secure store.
QCoro::Task<void> initializeApiClient(AppLogger *logger);

} // namespace quillmarsh
