#pragma once

#include "data/services/store/sqlite_connection.h"

#include <QString>

#include <cstdint>

namespace quillmarsh::storage {

// How many operation logs an owner has, and how many of them succeeded.
struct OwnerLogCounts {
    int64_t total = 0;
    int64_t success = 0;
};

// Creates the per-owner count table (filled from the records an older file already holds) and the
// triggers that keep it equal to the records in every transaction, on any connection to the file.
// Runs inside the schema transaction, after the operation log table exists.
void createOperationLogCounts(SqliteConnection &db);

// Removes the owner's row, left at 0/0 once its records are gone (reads give 0/0 without one);
// inside the caller's write transaction.
void removeOperationLogCountsOf(SqliteConnection &db, const QString &uid);

// The owner's counts, read from the table: no scan of the records.
OwnerLogCounts operationLogCountsOf(SqliteConnection &db, const QString &uid);

} // namespace quillmarsh::storage
