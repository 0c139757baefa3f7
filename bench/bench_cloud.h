#pragma once

#include "core/app_info.h"
#include "data/services/api/api_client.h"
#include "local_cloud_server.h"
#include "qt_application.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <memory>

namespace quillmarsh::bench {

// The local stand-in of the cloud with its state in the folder, and the program's API client
// pointed at it (its tokens in the secure store).
inline std::unique_ptr<localcloud::LocalCloudServer> startBenchCloud(const QTemporaryDir &dir) {
    application();
    QCoro::waitFor(AppInfo::init());
    localcloud::LocalCloudOptions options;
    options.dataFolder = dir.filePath("cloud");
    auto server = std::make_unique<localcloud::LocalCloudServer>(options);
    server->start();
    QCoro::waitFor(ApiClient::initialize(std::make_shared<SecureTokenStorage>(),
                                         ApiClientSettings{server->apiBaseUrl(), RequestTimeouts{}}));
    return server;
}

} // namespace quillmarsh::bench
