#pragma once

#include "data/services/store/sqlite_connection.h"

#include <QString>

namespace quillmarsh::storage {

// Owners whose data a sign-out removed. A row naming one of them is refused by the store itself,
// in every table that holds rows of an owner and on every connection to the file: the insert is
// skipped without an error (Collection::put tells it by the record's unchanged id). So a run still
// under way at the sign-out, a late write, or the recovery at the next start after a crash stores
// nothing of that owner. The mark lasts until the owner is readmitted at its next sign-in.
// The open intents of file operations are no owner's data and stay as they are: the crash journal
// is never cut by it.

// Creates the table of marks and the refusing triggers; inside the schema transaction, after the
// tables named here exist.
void createRemovedOwners(SqliteConnection &db);

// Inside the caller's write transaction.
void markRemoved(SqliteConnection &db, const QString &uid);
void readmit(SqliteConnection &db, const QString &uid);

} // namespace quillmarsh::storage
