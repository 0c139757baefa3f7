#pragma once

#include "core/app_info.h"
#include "core/app_logger.h"
#include "core/device_info_helper.h"
#include "data/services/api/auth_api.h"
#include "data/services/api/api_client.h"
#include "local_cloud_server.h"
#include "support/local_cloud_sign_in.h"
#include "support/await_task.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillmarsh::test {

// A stand-in of the cloud on a free loopback port with its own state, and the API client
// pointed at it (over the secure store of the test's private keyring).
class LocalCloudFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QCoro::waitFor(AppLogger::init());
        QCoro::waitFor(AppInfo::init());
        localcloud::LocalCloudOptions options;
        options.dataFolder = folder.file("cloud");
        server = std::make_unique<localcloud::LocalCloudServer>(options);
        ASSERT_NE(server->start(), 0);
        ApiClientSettings settings{server->apiBaseUrl(), RequestTimeouts{}};
        settings.timeouts.receive = std::chrono::seconds(5);
        awaitTask(ApiClient::initialize(std::make_shared<SecureTokenStorage>(), settings));
        awaitTask(ApiClient::instance().clearTokens());
    }

    // Requests the stand-in received on the path, in order.
    std::vector<localcloud::ReceivedRequest> requestsTo(const QString &path) const {
        std::vector<localcloud::ReceivedRequest> found;
        for (const localcloud::ReceivedRequest &request : server->receivedRequests()) {
            if (request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }

    // Signs in through the stand-in's page as a browser would and answers the redirect.
    QUrl signInThroughPage(const QString &name, const QString &state = QStringLiteral("quillmarsh_1")) {
        return test::signInThroughPage(*server, name, state);
    }

    // The code of a fresh sign-in as the named account.
    QString signInCode(const QString &name) { return test::signInCode(*server, name); }

    // Signs in as the named account and stores the token, as the sign-in page would.
    void signIn(const QString &name) {
        const QString code = signInCode(name);
        const QString device = awaitTask(DeviceInfoHelper::getDeviceId());
        const AuthResult result = awaitTask(AuthApi().loginWithWechat(code, device, "pc", "1.0.0"));
        awaitTask(ApiClient::instance().saveTokens(result.accessToken, result.accessToken,
                                                   QDateTime::currentDateTime().addDays(15)));
    }

    QString logText() const { return QString::fromUtf8(readFile(AppLogger::instance()->currentLogFile())); }

    TempFolder folder;
    std::unique_ptr<localcloud::LocalCloudServer> server;
};

} // namespace quillmarsh::test
