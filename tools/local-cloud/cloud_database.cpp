/*
 * Opens the SQLite file, brings its tables into being and supplies the clock, date text and
 * secrets used with them. The stores share the one connection, so the settings made on opening
 * hold for all their statements. A secret from newSecret goes to the client, while its secretHash
 * is what the tables are keyed by.
 */
#include "cloud_database.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

namespace quillmarsh::localcloud {

namespace {

constexpr const char *kSchema = R"sql(
PRAGMA journal_mode=WAL;
PRAGMA foreign_keys=ON;
CREATE TABLE IF NOT EXISTS accounts(
    id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, email TEXT, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS devices(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    device_id TEXT NOT NULL, name TEXT NOT NULL, last_login_at TEXT NOT NULL, last_login_ip TEXT,
    UNIQUE(account_id, device_id));
CREATE TABLE IF NOT EXISTS sign_in_codes(
    code_hash TEXT PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    expires_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tokens(
    token_hash TEXT PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    device_row INTEGER NOT NULL REFERENCES devices(id) ON DELETE CASCADE,
    expires_ms INTEGER NOT NULL, revoked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sync_items(
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    data_type TEXT NOT NULL, item_id TEXT NOT NULL, payload TEXT NOT NULL,
    created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
    PRIMARY KEY(account_id, data_type, item_id));
CREATE TABLE IF NOT EXISTS reports(
    id INTEGER PRIMARY KEY AUTOINCREMENT, account_id INTEGER REFERENCES accounts(id) ON DELETE CASCADE,
    type TEXT NOT NULL, title TEXT NOT NULL, content TEXT NOT NULL, images TEXT, app_version TEXT,
    status TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS report_replies(
    id INTEGER PRIMARY KEY AUTOINCREMENT, report_id INTEGER NOT NULL REFERENCES reports(id) ON DELETE CASCADE,
    role TEXT NOT NULL, content TEXT NOT NULL, images TEXT, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS uploads(
    name TEXT PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    content_type TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS announcements(
    id TEXT PRIMARY KEY, region TEXT NOT NULL, body TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS releases(
    build INTEGER PRIMARY KEY, body TEXT NOT NULL);
)sql";

} // namespace

CloudDatabase::CloudDatabase(const QString &filePath) : db_(filePath) {
    db_.exec(kSchema);
}

int64_t CloudDatabase::nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

QString CloudDatabase::isoText(int64_t epochMs) {
    // 0 becomes "1970-01-01T00:00:00.000Z"; the milliseconds are written even when they are zero.
    return QDateTime::fromMSecsSinceEpoch(epochMs, Qt::UTC).toString(Qt::ISODateWithMs);
}

QString secretHash(const QString &secret) {
    // The same secret gives the same 64 hex digits, with no salt, so a presented token or code can
    // be found by its hash as primary key.
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString newSecret() {
    // Left uninitialised because the next line overwrites all 32 bytes from the system's random
    // source.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    // 32 bytes make 43 characters once the single trailing "=" is dropped, using only letters,
    // digits, "-" and "_".
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace quillmarsh::localcloud
