/*
 * Opens and ends write transactions under two locks taken in a fixed order: the connection's gate,
 * if it has one, then SQLite's write lock. An outermost transaction gets them through tryBegin(),
 * which returns with both or neither; the ways of opening differ in how often they call it and how
 * long they wait. A nested one works with a savepoint instead. done_ tells the destructor whether
 * there is anything left to roll back.
 */
#include "data/services/store/sqlite_transaction.h"

#include "core/event_loop_thread.h"
#include "data/services/store/database_error.h"
#include "data/services/store/sqlite_connection.h"
#include "data/services/store/sqlite_failure.h"
#include "data/services/store/write_gate.h"

#include <QDeadlineTimer>

#include <sqlite3.h>

#include <algorithm>
#include <thread>

namespace quillmarsh {

namespace {

const std::string kBegin = "BEGIN IMMEDIATE";

std::chrono::milliseconds remaining(const QDeadlineTimer &deadline) {
    return std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
}

} // namespace

SqliteTransaction::SqliteTransaction(SqliteConnection &connection)
    : SqliteTransaction(connection, Tries::asTheThreadMay) {}

SqliteTransaction::SqliteTransaction(SqliteConnection &connection, Tries tries)
    : connection_(connection), gate_(connection.writeGate().get()), nested_(connection.inTransaction()) {
    if (nested_) {
        // Deeper levels can reuse the name, because SQLite resolves it to the most recent
        // savepoint.
        connection_.run("SAVEPOINT nested_write");
    } else if (tries == Tries::once) {
        open_ = tryBegin(kLockTry);
        // After a failed try nothing is open, so the destructor must not send a ROLLBACK.
        done_ = !open_;
    } else {
        beginWaiting();
    }
}

std::unique_ptr<SqliteTransaction> SqliteTransaction::tryOpen(SqliteConnection &connection) {
    std::unique_ptr<SqliteTransaction> transaction(new SqliteTransaction(connection, Tries::once));
    if (!transaction->open_) {
        return nullptr;
    }
    return transaction;
}

void SqliteTransaction::beginWaiting() {
    if (onEventLoopThread()) {
        // The other threads of this process let the window's write go first.
        const WriteGate::Ahead ahead(gate_);
        if (!tryBegin(kEventLoopLockWait)) {
            throwBusy(connection_);
        }
        return;
    }
    // Off the loop's thread: never holding the gate while another program holds the lock, so that
    // the window's writes are not kept waiting behind this wait.
    const QDeadlineTimer deadline(connection_.busyTimeout());
    // A busy timeout of 0 still gets one try. The pause is cut to the time left: with 10 ms to go
    // it sleeps 10 ms, not 25.
    while (!tryBegin(remaining(deadline))) {
        if (deadline.hasExpired()) {
            throwBusy(connection_);
        }
        std::this_thread::sleep_for(std::min(kLockPause, remaining(deadline)));
    }
}

bool SqliteTransaction::tryBegin(std::chrono::milliseconds gateWait) {
    if (gate_ && !gate_->acquire(gateWait)) {
        return false;
    }
    holdsGate_ = gate_ != nullptr;
    try {
        beginBriefly();
    } catch (const StoreBusyError &) {
        releaseGate();
        return false;
    } catch (...) {
        // The gate must be let go here, as the destructor does not run when the constructor
        // throws.
        releaseGate();
        throw;
    }
    return true;
}

void SqliteTransaction::beginBriefly() {
    const std::chrono::milliseconds busyTimeout = connection_.busyTimeout();
    // The timeout belongs to the connection, so it is lowered for this one statement and restored
    // on both ways out.
    connection_.setBusyTimeout(std::min(busyTimeout, kLockTry));
    try {
        connection_.run(kBegin);
    } catch (...) {
        connection_.setBusyTimeout(busyTimeout);
        throw;
    }
    connection_.setBusyTimeout(busyTimeout);
}

void SqliteTransaction::throwBusy(SqliteConnection &connection) {
    throwSqliteFailure(connection.handle(), SQLITE_BUSY, "the write lock stayed held", kBegin);
}

void SqliteTransaction::releaseGate() {
    if (holdsGate_) {
        // Clearing the flag makes a second call harmless, as when the destructor follows commit().
        holdsGate_ = false;
        gate_->release();
    }
}

SqliteTransaction::~SqliteTransaction() {
    if (!done_) {
        try {
            // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes
            // it.
            connection_.exec(nested_ ? "ROLLBACK TO nested_write; RELEASE nested_write" : "ROLLBACK");
        } catch (...) {
            // Already rolled back by the engine (as after a full disk): nothing is left to undo.
        }
    }
    releaseGate();
}

void SqliteTransaction::commit() {
    // If this throws, done_ stays false, and the destructor rolls back and lets the gate go.
    connection_.run(nested_ ? "RELEASE nested_write" : "COMMIT");
    done_ = true;
    releaseGate();
}

} // namespace quillmarsh
