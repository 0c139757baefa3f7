#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace quillmarsh {

// The kept sign-in: the access token and its expiry in the system's secure store (no
// plain-file fallback). The keys sit beside the other secure values of the program.
class SecureTokenStorage {
public:
    static constexpr const char *kAccessTokenKey = "access_token";
    static constexpr const char *kRefreshTokenKey = "refresh_token";
    static constexpr const char *kExpiresAtKey = "expires_at";

    // The secure store operations the storage works through; the system's store by default.
    struct Backend {
        std::function<QCoro::Task<std::optional<QString>>(QString)> read;
        std::function<QCoro::Task<void>(QString, QString)> write;
        std::function<QCoro::Task<void>(QString)> remove;
    };

    SecureTokenStorage();
    explicit SecureTokenStorage(Backend backend);

    // Writes the access token, the refresh token and the expiry in turn; the expiry as ISO-8601
    // with milliseconds ("Z" for a UTC time, nothing for a local one). Raises the store's error.
    QCoro::Task<void> saveTokens(QString accessToken, QString refreshToken, QDateTime expiresAt);
    QCoro::Task<std::optional<QString>> getAccessToken();
    // None when absent or not a date-time.
    QCoro::Task<std::optional<QDateTime>> getExpiresAt();
    // A token and an expiry are stored and now is before the expiry (compared as instants).
    QCoro::Task<bool> hasValidToken();
    // Deletes the three token keys. When one of them cannot be deleted, deletes every key the
    // program keeps in the store instead (the device id and the cached user too). Never raises.
    QCoro::Task<void> clearTokens();

private:
    QCoro::Task<bool> removeAll(QStringList keys);

    Backend backend_;
};

} // namespace quillmarsh
