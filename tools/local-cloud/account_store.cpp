/*
 * Keeps the local cloud's accounts, devices, sign-in codes and tokens in SQLite. A sign-in passes
 * through it in steps: accountFor finds or makes the account, issueCode gives a short-lived code,
 * redeemCode trades it once for the account, bindDevice records the device, and issueToken ties a
 * token to both. Codes and tokens are stored and looked up by their hash, so their plain text
 * exists only in what the issuing call returns. Expiry is kept as an absolute time in
 * milliseconds.
 */
#include "account_store.h"

#include "data/services/store/sqlite_transaction.h"

namespace quillmarsh::localcloud {

int64_t AccountStore::accountFor(const QString &name, const QString &email) {
    // Holds the upsert and the lookup together, so the id read belongs to the row just written.
    SqliteTransaction transaction(db_);
    // An empty email becomes NULL, and on a known name COALESCE then keeps the stored one: signing
    // in first with an email and later without leaves the first in place. The creation time is set
    // only by the insert.
    SqliteStatement insert = db_.prepare(
        "INSERT INTO accounts(name, email, created_at) VALUES(?1, NULLIF(?2, ''), ?3) ON CONFLICT(name) DO "
        "UPDATE SET email = COALESCE(NULLIF(?2, ''), email)");
    insert.bind(1, name);
    insert.bind(2, email);
    insert.bind(3, CloudDatabase::isoText(CloudDatabase::nowMs()));
    insert.run();
    // The id is looked up by name because SQLite's last insert id doesn't change when the conflict
    // turns the insert into an update.
    SqliteStatement find = db_.prepare("SELECT id FROM accounts WHERE name = ?1");
    find.bind(1, name);
    find.step();
    const int64_t id = find.columnInt64(0);
    transaction.commit();
    return id;
}

nlohmann::ordered_json AccountStore::user(int64_t accountId) {
    SqliteStatement find = db_.prepare("SELECT id, email, created_at FROM accounts WHERE id = ?1");
    find.bind(1, accountId);
    if (!find.step()) {
        // An unknown account gives a JSON null, which callers have to tell from an object.
        return nullptr;
    }
    nlohmann::ordered_json user = {{"id", find.columnInt64(0)}, {"email", nullptr}};
    if (!find.isNull(1)) {
        user["email"] = find.columnText(1).toStdString();
    }
    user["createdAt"] = find.columnText(2).toStdString();
    user["registerType"] = "wechat";
    return user;
}

void AccountStore::deleteAccount(int64_t accountId) {
    SqliteStatement remove = db_.prepare("DELETE FROM accounts WHERE id = ?1");
    remove.bind(1, accountId);
    remove.run();
}

// The expiry is fixed at issue: at time 1,000,000 with a lifetime of 300,000 the row holds
// 1,300,000.
QString AccountStore::issueCode(int64_t accountId, int64_t lifetimeMs) {
    const QString code = newSecret();
    SqliteStatement insert =
        db_.prepare("INSERT INTO sign_in_codes(code_hash, account_id, expires_ms) VALUES(?1, ?2, ?3)");
    insert.bind(1, secretHash(code));
    insert.bind(2, accountId);
    insert.bind(3, CloudDatabase::nowMs() + lifetimeMs);
    insert.run();
    return code;
}

std::optional<int64_t> AccountStore::redeemCode(const QString &code) {
    SqliteTransaction transaction(db_);
    SqliteStatement find =
        db_.prepare("SELECT account_id, expires_ms FROM sign_in_codes WHERE code_hash = ?1");
    find.bind(1, secretHash(code));
    if (!find.step()) {
        // Nothing has been written yet, so there is nothing to commit.
        return std::nullopt;
    }
    const int64_t accountId = find.columnInt64(0);
    // The comparison is strict: a code is already stale in the very millisecond of its expiry.
    const bool fresh = CloudDatabase::nowMs() < find.columnInt64(1);
    // An expired code is deleted as well, and the commit comes before the answer, so a code can be
    // presented once whatever the outcome. The caller gets the same empty answer for an unknown
    // and an expired code.
    SqliteStatement useUp = db_.prepare("DELETE FROM sign_in_codes WHERE code_hash = ?1");
    useUp.bind(1, secretHash(code));
    useUp.run();
    transaction.commit();
    return fresh ? std::optional<int64_t>(accountId) : std::nullopt;
}

// Signing in again on the same device updates its row instead of replacing it. The row id
// therefore stays the same, and tokens issued earlier still point to their device.
int64_t AccountStore::bindDevice(int64_t accountId, const QString &deviceId, const QString &name,
                                 const QString &ip) {
    SqliteTransaction transaction(db_);
    SqliteStatement upsert = db_.prepare(
        "INSERT INTO devices(account_id, device_id, name, last_login_at, last_login_ip) VALUES(?1, ?2, ?3, "
        "?4, ?5) "
        "ON CONFLICT(account_id, device_id) DO UPDATE SET name = ?3, last_login_at = ?4, last_login_ip = ?5");
    upsert.bind(1, accountId);
    upsert.bind(2, deviceId);
    upsert.bind(3, name);
    upsert.bind(4, CloudDatabase::isoText(CloudDatabase::nowMs()));
    upsert.bind(5, ip);
    upsert.run();
    SqliteStatement find = db_.prepare("SELECT id FROM devices WHERE account_id = ?1 AND device_id = ?2");
    find.bind(1, accountId);
    find.bind(2, deviceId);
    find.step();
    const int64_t row = find.columnInt64(0);
    transaction.commit();
    return row;
}

nlohmann::ordered_json AccountStore::devices(int64_t accountId) {
    SqliteStatement list = db_.prepare("SELECT id, name, device_id, last_login_at, last_login_ip FROM "
                                       "devices WHERE account_id = ?1 ORDER BY id");
    list.bind(1, accountId);
    // Starts as an array so that an account without devices gives [] and not null.
    nlohmann::ordered_json devices = nlohmann::ordered_json::array();
    while (list.step()) {
        // The row id goes out as text here, while user() sends the account id as a number.
        devices.push_back({{"id", QString::number(list.columnInt64(0)).toStdString()},
                           {"name", list.columnText(1).toStdString()},
                           {"deviceId", list.columnText(2).toStdString()},
                           {"lastLoginAt", list.columnText(3).toStdString()},
                           {"lastLoginIp", list.columnText(4).toStdString()}});
    }
    return devices;
}

std::optional<QString> AccountStore::deviceIdOf(int64_t deviceRow) {
    SqliteStatement find = db_.prepare("SELECT device_id FROM devices WHERE id = ?1");
    find.bind(1, deviceRow);
    return find.step() ? std::optional<QString>(find.columnText(0)) : std::nullopt;
}

// The account is part of the condition, so a row of another account is left alone and the answer
// is false, just as for an unknown row.
bool AccountStore::removeDevice(int64_t accountId, int64_t deviceRow) {
    SqliteStatement remove = db_.prepare("DELETE FROM devices WHERE id = ?1 AND account_id = ?2");
    remove.bind(1, deviceRow);
    remove.bind(2, accountId);
    remove.run();
    // Counts the rows of the latest statement, so no other write may come between it and the
    // delete.
    return db_.changes() > 0;
}

IssuedToken AccountStore::issueToken(int64_t accountId, int64_t deviceRow, int64_t lifetimeMs) {
    IssuedToken issued{newSecret(), CloudDatabase::nowMs() + lifetimeMs};
    SqliteStatement insert = db_.prepare(
        "INSERT INTO tokens(token_hash, account_id, device_row, expires_ms) VALUES(?1, ?2, ?3, ?4)");
    insert.bind(1, secretHash(issued.token));
    insert.bind(2, accountId);
    insert.bind(3, deviceRow);
    insert.bind(4, issued.expiresMs);
    insert.run();
    return issued;
}

// Finds expired and revoked tokens too and reports both facts; only an unknown token gives
// nothing. The caller must check the expiry and the revoked mark itself, which also lets it renew
// a token that has expired.
std::optional<TokenOwner> AccountStore::tokenOwner(const QString &token) {
    SqliteStatement find =
        db_.prepare("SELECT account_id, device_row, expires_ms, revoked FROM tokens WHERE token_hash = ?1");
    find.bind(1, secretHash(token));
    if (!find.step()) {
        return std::nullopt;
    }
    return TokenOwner{find.columnInt64(0), find.columnInt64(1), find.columnInt64(2),
                      find.columnInt64(3) != 0};
}

// The row is marked and not deleted, so tokenOwner can still tell a revoked token from an unknown
// one.
void AccountStore::revokeToken(const QString &token) {
    SqliteStatement revoke = db_.prepare("UPDATE tokens SET revoked = 1 WHERE token_hash = ?1");
    revoke.bind(1, secretHash(token));
    revoke.run();
}

// Covers all tokens of the device at once, whichever sign-in they came from; those already revoked
// stay so.
void AccountStore::revokeDeviceTokens(int64_t deviceRow) {
    SqliteStatement revoke = db_.prepare("UPDATE tokens SET revoked = 1 WHERE device_row = ?1");
    revoke.bind(1, deviceRow);
    revoke.run();
}

} // namespace quillmarsh::localcloud
