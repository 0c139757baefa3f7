/*
 * Wraps the account endpoints: each method builds a path and perhaps a JSON body, awaits the
 * shared client, and decodes the answer where there is one to return. Failing statuses arrive as
 * ApiError from the client and pass through untouched, while an answer of the wrong shape raises
 * while it is decoded. Parameters are taken by value because a coroutine keeps its own copies
 * across suspensions, whereas references could outlive the caller's strings.
 */
#include "data/services/api/auth_api.h"

#include "data/services/api/api_json.h"
#include "data/services/api/url_path_segment.h"
#include "platform/platform_word.h"

#include <QUrlQuery>

#include <chrono>

namespace quillmarsh {

namespace {

// The code exchange may take the sign-in service a while.
constexpr std::chrono::seconds kSignInSendTimeout{30};
// Longer than the standard 30 s receive limit; the other calls here keep the client's own limits.
constexpr std::chrono::seconds kSignInReceiveTimeout{60};

// The double braces make an object with one pair, {"deviceId": "abc"}, and not a list.
ApiBody deviceBody(const QString &deviceId) {
    return ApiBody::json({{"deviceId", deviceId.toStdString()}});
}

} // namespace

// Requires ApiClient::initialize() to have run, since instance() raises StateError before that.
AuthApi::AuthApi() : AuthApi(ApiClient::instance()) {}

AuthApi::AuthApi(ApiClient &client) : client_(client) {}

QCoro::Task<AuthResult> AuthApi::loginWithWechat(QString code, QString deviceId, QString deviceName,
                                                 QString clientVersion) {
    const nlohmann::ordered_json body = {{"code", code.toStdString()},
                                         {"deviceId", deviceId.toStdString()},
                                         {"deviceName", deviceName.toStdString()},
                                         {"clientVersion", clientVersion.toStdString()},
                                         {"clientType", platform::kPlatformWord},
                                         {"channel", "official"}};
    ApiRequestOptions options;
    options.sendTimeout = kSignInSendTimeout;
    options.receiveTimeout = kSignInReceiveTimeout;
    const QString path = QStringLiteral("/auth/wechat");
    const std::optional<ApiBody> data = ApiBody::json(body);
    const ApiResponse response = co_await client_.post(path, data, options);
    co_return AuthResult::fromJson(response.data);
}

QCoro::Task<VerifyResult> AuthApi::verifyToken(std::optional<QString> deviceId) {
    const QString path = QStringLiteral("/auth/verify");
    // Without a device id the request goes out with no body at all, not with an empty object.
    const std::optional<ApiBody> data =
        deviceId ? std::optional<ApiBody>(deviceBody(*deviceId)) : std::nullopt;
    const ApiRequestOptions options;
    const ApiResponse response = co_await client_.post(path, data, options);
    co_return VerifyResult::fromJson(response.data);
}

QCoro::Task<void> AuthApi::logout(QString deviceId) {
    const QString path = QStringLiteral("/auth/logout");
    const std::optional<ApiBody> data = deviceBody(deviceId);
    const ApiRequestOptions options;
    // The answer's content is ignored; returning normally means that the status was in 200..299.
    co_await client_.post(path, data, options);
}

QCoro::Task<QList<DeviceInfo>> AuthApi::getDevices() {
    const QString path = QStringLiteral("/auth/devices");
    const QUrlQuery noQuery;
    const ApiResponse response = co_await client_.get(path, noQuery);
    QList<DeviceInfo> devices;
    // The loop runs over a reference into response.data, which is why the response is held in a
    // named local. The whole list is checked before the first entry is decoded.
    for (const nlohmann::ordered_json &entry : api_json::requireListOfObjects(response.data, "device list")) {
        devices.append(DeviceInfo::fromJson(entry));
    }
    co_return devices;
}

QCoro::Task<void> AuthApi::deleteDevice(QString recordId) {
    // A slash or question mark in a raw id would change the address being called, so the id goes
    // through urlPathSegment() before it joins the path.
    const QString path = QStringLiteral("/auth/devices/") + urlPathSegment(recordId);
    co_await client_.delete_(path);
}

// Like logout(), this only makes the request; neither method calls clearTokens() itself.
QCoro::Task<void> AuthApi::deleteAccount() {
    const QString path = QStringLiteral("/auth/account");
    co_await client_.delete_(path);
}

} // namespace quillmarsh
