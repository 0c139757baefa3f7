#include "data/services/store/sqlite_transaction.h"

#include "data/services/store/sqlite_connection.h"

namespace quillmarsh {

SqliteTransaction::SqliteTransaction(SqliteConnection &connection)
    : connection_(connection), nested_(connection.inTransaction()) {
    connection_.run(nested_ ? "SAVEPOINT nested_write" : "BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
    if (done_) {
        return;
    }
    try {
        connection_.exec(nested_ ? "ROLLBACK TO nested_write; RELEASE nested_write" : "ROLLBACK");
    } catch (...) {
        // Already rolled back by the engine (as after a full disk): nothing is left to undo.
    }
}

void SqliteTransaction::commit() {
    connection_.run(nested_ ? "RELEASE nested_write" : "COMMIT");
    done_ = true;
}

} // namespace quillmarsh
