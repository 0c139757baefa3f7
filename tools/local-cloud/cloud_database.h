#pragma once

#include "data/services/store/sqlite_connection.h"

#include <QString>

#include <cstdint>

namespace quillmarsh::localcloud {

// The stand-in's state: one SQLite file with every table it keeps.
class CloudDatabase {
public:
    explicit CloudDatabase(const QString &filePath);

    SqliteConnection &connection() { return db_; }

    // Milliseconds since the epoch, and its UTC ISO-8601 text as the service writes dates.
    static int64_t nowMs();
    static QString isoText(int64_t epochMs);

private:
    SqliteConnection db_;
};

// SHA-256 of a secret as hex: tokens and sign-in codes are kept only in this form.
QString secretHash(const QString &secret);
// A fresh random secret (URL-safe text).
QString newSecret();

} // namespace quillmarsh::localcloud
