/*
 * Creates the token storage and the standard settings, then suspends until ApiClient::initialize
 * is done; a null logger only drops the log line, and a failure reaches whoever awaits the task.
 */
#include "app/api_client_startup.h"

#include "core/app_logger.h"
#include "data/services/api/api_client.h"
#include "data/services/api/secure_token_storage.h"

#include <memory>

namespace quillmarsh {

QCoro::Task<void> initializeApiClient(AppLogger *logger) {
    if (logger) {
        logger->info(QStringLiteral("main"), QStringLiteral("初始化 API 客户端 ..."));
    }
    std::shared_ptr<SecureTokenStorage> storage = std::make_shared<SecureTokenStorage>();
    const ApiClientSettings settings = ApiClientSettings::standard();
    co_await ApiClient::initialize(storage, settings);
}

} // namespace quillmarsh
