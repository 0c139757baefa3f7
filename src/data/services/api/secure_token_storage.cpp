/*
 * Keeps the sign-in as three separate text entries, reached through the three functions of a
 * backend so that the store can be replaced. Reading checks the token and its expiry one after the
 * other, and clearing has a second, wider stage for when the first fails. The operations use the
 * backend again after suspending, so the object must outlive its running tasks.
 */
#include "data/services/api/secure_token_storage.h"

#include "platform/date_time.h"
#include "platform/secure_store.h"

#include <QStringList>

namespace quillmarsh {

namespace {

const QStringList &tokenKeys() {
    static const QStringList keys = {QLatin1String(SecureTokenStorage::kAccessTokenKey),
                                     QLatin1String(SecureTokenStorage::kRefreshTokenKey),
                                     QLatin1String(SecureTokenStorage::kExpiresAtKey)};
    return keys;
}

// QtKeychain cannot list a service's entries, so "every entry" is every key the program keeps.
const QStringList &everyProgramKey() {
    // A new key kept in the secure store must be added to this list, or the wider clearing will
    // leave it behind.
    static const QStringList keys =
        tokenKeys() + QStringList{QStringLiteral("device_id"), QStringLiteral("cached_user_id"),
                                  QStringLiteral("cached_email")};
    return keys;
}

SecureTokenStorage::Backend systemStore() {
    return {&platform::SecureStore::read, &platform::SecureStore::write, &platform::SecureStore::remove};
}

} // namespace

SecureTokenStorage::SecureTokenStorage() : SecureTokenStorage(systemStore()) {}

SecureTokenStorage::SecureTokenStorage(Backend backend) : backend_(std::move(backend)) {}

QCoro::Task<void> SecureTokenStorage::saveTokens(QString accessToken, QString refreshToken,
                                                 QDateTime expiresAt) {
    const QString expiry = expiresAt.toString(Qt::ISODateWithMs);
    const QString accessKey = QLatin1String(kAccessTokenKey);
    const QString refreshKey = QLatin1String(kRefreshTokenKey);
    const QString expiryKey = QLatin1String(kExpiresAtKey);
    // The writes are separate, and a failing one leaves the earlier ones in place. With the expiry
    // last, a set only partly written into an empty store does not pass hasValidToken.
    co_await backend_.write(accessKey, accessToken);
    co_await backend_.write(refreshKey, refreshToken);
    co_await backend_.write(expiryKey, expiry);
}

QCoro::Task<std::optional<QString>> SecureTokenStorage::getAccessToken() {
    const QString key = QLatin1String(kAccessTokenKey);
    co_return co_await backend_.read(key);
}

QCoro::Task<std::optional<QDateTime>> SecureTokenStorage::getExpiresAt() {
    const QString key = QLatin1String(kExpiresAtKey);
    const std::optional<QString> text = co_await backend_.read(key);
    DateTime parsed;
    // A missing or unreadable date gives none, but an error of the store itself still reaches the
    // caller.
    if (!text || !DateTime::parseIso8601(*text, parsed)) {
        co_return std::nullopt;
    }
    co_return parsed.toQDateTime();
}

QCoro::Task<bool> SecureTokenStorage::hasValidToken() {
    const std::optional<QString> token = co_await getAccessToken();
    if (!token) {
        co_return false;
    }
    const std::optional<QDateTime> expiresAt = co_await getExpiresAt();
    // The comparison is strict, so a token that expires at 12:00:00.000 is no longer valid at
    // exactly that moment. Only the local clock is asked, not the service.
    co_return expiresAt &&QDateTime::currentDateTimeUtc() < *expiresAt;
}

QCoro::Task<void> SecureTokenStorage::clearTokens() {
    const QStringList tokens = tokenKeys();
    const bool removed = co_await removeAll(tokens);
    // The wider list begins with the token keys, so those that failed get a second try. The
    // outcome of this second pass is ignored.
    if (!removed) {
        const QStringList everything = everyProgramKey();
        co_await removeAll(everything);
    }
}

QCoro::Task<bool> SecureTokenStorage::removeAll(QStringList keys) {
    bool allRemoved = true;
    for (const QString &key : keys) {
        // The catch sits inside the loop so that one failure does not stop the rest: if the second
        // of three keys fails, the third is still removed and the result is false.
        try {
            co_await backend_.remove(key);
        } catch (const std::exception &) {
            allRemoved = false;
        }
    }
    co_return allRemoved;
}

} // namespace quillmarsh
