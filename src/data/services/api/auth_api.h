#pragma once

#include "data/services/api/api_client.h"
#include "data/services/api/auth_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace quillmarsh {

// The account endpoints: code sign-in, verification, sign-out, devices, account removal.
// A light object over ApiClient::instance; every failure of the client reaches the caller,
// and an answer of the wrong shape raises ApiDecodeError.
class AuthApi {
public:
    // StateError when the client is not set up.
    AuthApi();
    explicit AuthApi(ApiClient &client);

    QCoro::Task<AuthResult> loginWithWechat(QString code, QString deviceId, QString deviceName,
                                            QString clientVersion);
    // A POST without a body when no device id is given.
    QCoro::Task<VerifyResult> verifyToken(std::optional<QString> deviceId = std::nullopt);
    QCoro::Task<void> logout(QString deviceId);
    QCoro::Task<QList<DeviceInfo>> getDevices();
    QCoro::Task<void> deleteDevice(QString recordId);
    QCoro::Task<void> deleteAccount();

private:
    ApiClient &client_;
};

} // namespace quillmarsh
