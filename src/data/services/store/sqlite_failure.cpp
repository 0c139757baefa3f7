/*
 * Turns a failed SQLite call into one of two exceptions, so that callers can tell a held lock from
 * other failures.
 */
#include "data/services/store/sqlite_failure.h"

#include "data/services/store/database_error.h"

#include <sqlite3.h>

namespace quillmarsh {

void throwSqliteFailure(sqlite3 *db, int rc, const std::string &message, const std::string &what) {
    const std::string detail = "SQLite error " + std::to_string(rc) + " (" + sqlite3_errstr(rc) + "): " + message +
                               " in \"" + what + "\"";
    // Extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff is 5, SQLITE_BUSY.
    if ((rc & 0xff) == SQLITE_BUSY) {
        const char *file = sqlite3_db_filename(db, "main");
        throw StoreBusyError("The store is busy: another program holds the lock of " +
                             std::string(file ? file : "the database") + "; try again later. " + detail,
                             rc);
    }
    throw DatabaseError(detail, rc);
}

} // namespace quillmarsh
