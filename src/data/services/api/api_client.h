#pragma once

#include "data/services/api/api_request.h"
#include "data/services/api/request_timeouts.h"
#include "data/services/api/secure_token_storage.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrlQuery>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quillmarsh {

// Where the client sends its requests and how long it waits.
struct ApiClientSettings {
    // Ends in "/api/v1"; every request path is appended to it.
    QString baseUrl;
    RequestTimeouts timeouts;

    // The configured endpoints with the standard limits (connect 10 s, receive 30 s, no send limit).
    static ApiClientSettings standard();
};

// The one HTTP client of the cloud service. Every request carries a fresh request id, the
// client's version, build, platform and channel, and the stored bearer token when there is
// one; one log line goes out when it leaves, one when it is answered or fails. A 401 on any
// path but the sign-in and verification ones re-verifies the stored token once and repeats
// the request once with the new token; when that does not succeed the caller gets the first
// 401. Failures reach the caller as ApiError; a status outside 200..299 is one.
class ApiClient : public std::enable_shared_from_this<ApiClient> {
public:
    // Builds the client over the token store and makes it the instance (replacing an earlier one,
    // which lives on until its requests under way have finished).
    static QCoro::Task<void> initialize(std::shared_ptr<SecureTokenStorage> storage,
                                        ApiClientSettings settings = ApiClientSettings::standard());
    // The instance; StateError before initialize().
    static ApiClient &instance();
    static bool isInitialized();

    ~ApiClient();

    QCoro::Task<ApiResponse> get(QString path, QUrlQuery queryParameters = {});
    QCoro::Task<ApiResponse> post(QString path, std::optional<ApiBody> data = std::nullopt,
                                  ApiRequestOptions options = {});
    // DELETE ("delete" itself is a C++ keyword).
    QCoro::Task<ApiResponse> delete_(QString path);

    QCoro::Task<void> saveTokens(QString accessToken, QString refreshToken, QDateTime expiresAt);
    QCoro::Task<void> clearTokens();
    QCoro::Task<bool> hasValidToken();

    const ApiClientSettings &settings() const { return settings_; }

private:
    ApiClient(std::shared_ptr<SecureTokenStorage> storage, ApiClientSettings settings);

    QCoro::Task<ApiResponse> send(const ApiRequest &request);
    QCoro::Task<ApiResponse> sendOnce(const ApiRequest &request);
    QCoro::Task<bool> _verifyToken();
    QCoro::Task<ApiResponse> _retry(const ApiRequest &request);

    std::shared_ptr<SecureTokenStorage> storage_;
    ApiClientSettings settings_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

} // namespace quillmarsh
