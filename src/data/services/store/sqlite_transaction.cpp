#include "data/services/store/sqlite_transaction.h"

#include "core/event_loop_yield.h"
#include "data/services/store/database_error.h"
#include "data/services/store/sqlite_connection.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace quillmarsh {

namespace {
const std::string kBegin = "BEGIN IMMEDIATE";
} // namespace

SqliteTransaction::SqliteTransaction(SqliteConnection &connection)
    : connection_(connection), nested_(connection.inTransaction()) {
    if (nested_) {
        connection_.run("SAVEPOINT nested_write");
    } else {
        begin();
    }
}

void SqliteTransaction::begin() {
    const QDeadlineTimer deadline(kEventLoopLockWait);
    while (true) {
        try {
            tryBegin();
            return;
        } catch (const StoreBusyError &) {
            if (deadline.hasExpired()) {
                throw;
            }
            if (!yieldToEventLoop(kLockPause)) {
                break;
            }
        }
    }
    // Off the loop's thread, or with the application ending: the busy timeout waits.
    connection_.run(kBegin);
}

void SqliteTransaction::tryBegin() {
    const std::chrono::milliseconds busyTimeout = connection_.busyTimeout();
    connection_.setBusyTimeout(std::min(busyTimeout, kLockTry));
    try {
        connection_.run(kBegin);
    } catch (...) {
        connection_.setBusyTimeout(busyTimeout);
        throw;
    }
    connection_.setBusyTimeout(busyTimeout);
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
