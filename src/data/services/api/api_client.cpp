/*
 * Sends the program's API requests through one shared client and keeps its sign-in tokens in the
 * secure storage. The public calls build an ApiRequest and hand it to send, which makes one
 * exchange. On an unauthorized answer it has the stored token verified, which saves a fresh one,
 * and then repeats the request once. initialize must have run before instance is used.
 */
#include "data/services/api/api_client.h"

#include "core/app_logger.h"
#include "core/device_info_helper.h"
#include "core/error_text.h"
#include "core/state_error.h"
#include "data/services/api/api_error.h"
#include "data/services/api/api_exchange.h"
#include "data/services/api/cloud_endpoints.h"

#include <QNetworkAccessManager>

namespace quillmarsh {

namespace {

std::shared_ptr<ApiClient> current;

// Lifetime of a token the verification hands out: 15 days.
constexpr qint64 kVerifiedTokenLifetimeSeconds = 1296000;

// Sign-in and verification answer 401 for a bad code or token; verifying again cannot help.
bool mayReverify(const QString &path) {
    // The fragments are looked for anywhere in the path, so a longer path such as
    // "/auth/google/callback" is excluded as well.
    for (const char *fragment : {"/auth/google", "/auth/wechat", "/auth/verify"}) {
        if (path.contains(QLatin1String(fragment))) {
            return false;
        }
    }
    return true;
}

} // namespace

ApiClientSettings ApiClientSettings::standard() {
    return {CloudEndpoints::apiBaseUrl(), RequestTimeouts{}};
}

ApiClient::ApiClient(std::shared_ptr<SecureTokenStorage> storage, ApiClientSettings settings)
    : storage_(std::move(storage)), settings_(std::move(settings)),
      network_(std::make_unique<QNetworkAccessManager>()) {}

// Deleting the network manager through its unique_ptr needs the complete type, which is included
// above.
ApiClient::~ApiClient() = default;

QCoro::Task<void> ApiClient::initialize(std::shared_ptr<SecureTokenStorage> storage,
                                        ApiClientSettings settings) {
    // The client must be owned by a shared_ptr, as its calls use shared_from_this. A second
    // initialize replaces the client for new calls, while the old one lives on until its running
    // calls end.
    current = std::shared_ptr<ApiClient>(new ApiClient(std::move(storage), std::move(settings)));
    co_return;
}

ApiClient &ApiClient::instance() {
    if (!current) {
        throw StateError(QStringLiteral("ApiClient 未初始化，请先调用 initialize()"));
    }
    return *current;
}

bool ApiClient::isInitialized() {
    return current != nullptr;
}

QCoro::Task<ApiResponse> ApiClient::get(QString path, QUrlQuery queryParameters) {
    // Holds the client while this coroutine is suspended, since initialize may replace it
    // meanwhile and the storage and network are used after resuming. The request lives in this
    // coroutine's frame too, so the reference given to send stays valid until the answer.
    const std::shared_ptr<ApiClient> alive = shared_from_this();
    ApiRequest request{QByteArrayLiteral("GET"), path, queryParameters, std::nullopt, {}};
    co_return co_await send(request);
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, std::optional<ApiBody> data,
                                         ApiRequestOptions options) {
    const std::shared_ptr<ApiClient> alive = shared_from_this();
    // The method is copied out before options is moved into the request. With options.method set,
    // this call also serves other methods that carry a body.
    const QByteArray method = options.method.value_or(QByteArrayLiteral("POST"));
    ApiRequest request{method, path, {}, std::move(data), std::move(options)};
    co_return co_await send(request);
}

QCoro::Task<ApiResponse> ApiClient::delete_(QString path) {
    const std::shared_ptr<ApiClient> alive = shared_from_this();
    ApiRequest request{QByteArrayLiteral("DELETE"), path, {}, std::nullopt, {}};
    co_return co_await send(request);
}

QCoro::Task<void> ApiClient::saveTokens(QString accessToken, QString refreshToken, QDateTime expiresAt) {
    const std::shared_ptr<ApiClient> alive = shared_from_this();
    co_await storage_->saveTokens(accessToken, refreshToken, expiresAt);
}

QCoro::Task<void> ApiClient::clearTokens() {
    const std::shared_ptr<ApiClient> alive = shared_from_this();
    co_await storage_->clearTokens();
}

QCoro::Task<bool> ApiClient::hasValidToken() {
    const std::shared_ptr<ApiClient> alive = shared_from_this();
    co_return co_await storage_->hasValidToken();
}

// One exchange without the handling of a 401. The verification and the repetition use it directly,
// so neither can start another verification.
QCoro::Task<ApiResponse> ApiClient::sendOnce(const ApiRequest &request) {
    co_return co_await exchange(*network_, settings_, *storage_, request);
}

// The error hook: one verification and one repetition at most per caller's request; when
// either does not succeed the caller gets the first error.
QCoro::Task<ApiResponse> ApiClient::send(const ApiRequest &request) {
    std::optional<ApiError> firstError;
    try {
        co_return co_await sendOnce(request);
    } catch (const ApiError &failure) {
        // Errors other than a 401, and a 401 from the sign-in paths, go to the caller unchanged.
        if (!failure.isUnauthorized() || !mayReverify(request.path)) {
            throw;
        }
        // co_await is not allowed inside a catch block, so the error is copied out and the
        // verification starts after it.
        firstError = failure;
    }
    const bool verified = co_await _verifyToken();
    if (!verified) {
        throw *firstError;
    }
    std::optional<ApiResponse> repeated;
    try {
        repeated = co_await _retry(request);
    } catch (const std::exception &) {
        // The caller sees why the request first failed: a 401, then a successful verification,
        // then a 500 on the repetition still raises the 401.
        throw *firstError;
    }
    co_return std::move(*repeated);
}

QCoro::Task<bool> ApiClient::_verifyToken() {
    try {
        const std::optional<QString> token = co_await storage_->getAccessToken();
        // Without a stored token there is nothing to verify, and no request is sent.
        if (!token) {
            co_return false;
        }
        const QString deviceId = co_await DeviceInfoHelper::getDeviceId();
        ApiRequestOptions options;
        options.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8()});
        const nlohmann::ordered_json body = {{"deviceId", deviceId.toStdString()}};
        ApiRequest request{QByteArrayLiteral("POST"),
                           QStringLiteral("/auth/verify"),
                           {},
                           ApiBody::json(body),
                           std::move(options)};
        const ApiResponse response = co_await sendOnce(request);
        const nlohmann::ordered_json &data = response.data;
        // The order of the tests matters. value throws on anything but an object, and reading a
        // missing key of a const object is undefined, so is_object and contains come first. Only
        // the boolean true counts as valid; the text "true" does not.
        if (response.statusCode != 200 || !data.is_object() ||
            data.value("valid", nlohmann::ordered_json()) != true || !data.contains("accessToken") ||
            !data["accessToken"].is_string()) {
            co_return false;
        }
        const QString fresh = QString::fromStdString(data["accessToken"].get<std::string>());
        // Counted from this device's clock at the time of the answer: 15 days of 86400 seconds
        // make 1296000.
        const QDateTime expiresAt = QDateTime::currentDateTime().addSecs(kVerifiedTokenLifetimeSeconds);
        // The answer carries a single token, which fills both the access and the refresh place. It
        // is saved before true is returned, so the repetition starts with the fresh token in
        // storage.
        co_await storage_->saveTokens(fresh, fresh, expiresAt);
        co_return true;
    } catch (const std::exception &failure) {
        // A failed verification is logged, where a logger exists, and becomes false, so send
        // raises its first error instead of this one.
        if (AppLogger *logger = AppLogger::instance()) {
            logger->error(QStringLiteral("ApiClient"), QStringLiteral("Token校验失败"), errorText(failure));
        }
    }
    co_return false;
}

QCoro::Task<ApiResponse> ApiClient::_retry(const ApiRequest &request) {
    co_return co_await sendOnce(request);
}

} // namespace quillmarsh
