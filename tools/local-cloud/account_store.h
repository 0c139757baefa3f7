#pragma once

#include "cloud_database.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace quillmarsh::localcloud {

// Who a bearer token belongs to.
struct TokenOwner {
    int64_t accountId = 0;
    int64_t deviceRow = 0;
    int64_t expiresMs = 0;
    bool revoked = false;
};

struct IssuedToken {
    QString token;
    int64_t expiresMs = 0;
};

// Accounts (a name is an account), their devices, one-time sign-in codes and bearer tokens.
// Codes and tokens are kept as SHA-256 only.
class AccountStore {
public:
    explicit AccountStore(CloudDatabase &database) : db_(database.connection()) {}

    // The account of that name, created when new; the e-mail is updated when one is given.
    int64_t accountFor(const QString &name, const QString &email);
    // {"id", "email", "createdAt", "registerType"}, or null when the account is gone.
    nlohmann::ordered_json user(int64_t accountId);
    void deleteAccount(int64_t accountId);

    QString issueCode(int64_t accountId, int64_t lifetimeMs);
    // The account of a code that is known, unused and not expired; the code is used up.
    std::optional<int64_t> redeemCode(const QString &code);

    // The device row for this installation, created or refreshed as signed in now.
    int64_t bindDevice(int64_t accountId, const QString &deviceId, const QString &name, const QString &ip);
    nlohmann::ordered_json devices(int64_t accountId);
    std::optional<QString> deviceIdOf(int64_t deviceRow);
    // Removes the account's device and every token of it; false when it has no such device.
    bool removeDevice(int64_t accountId, int64_t deviceRow);

    IssuedToken issueToken(int64_t accountId, int64_t deviceRow, int64_t lifetimeMs);
    std::optional<TokenOwner> tokenOwner(const QString &token);
    void revokeToken(const QString &token);
    void revokeDeviceTokens(int64_t deviceRow);

private:
    SqliteConnection &db_;
};

} // namespace quillmarsh::localcloud
