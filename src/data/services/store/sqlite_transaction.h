#pragma once

#include <chrono>
#include <memory>

namespace quillmarsh {

class SqliteConnection;
class WriteGate;

// A write transaction that rolls back unless committed. The outermost one takes the write lock at
// once (BEGIN IMMEDIATE) and holds its connection's WriteGate, if it has one, until it ends; one
// opened inside another becomes a savepoint, so that a failing inner step undoes only itself and
// the outer transaction still decides.
// The wait for the lock never lets an event loop run: nothing else of the thread runs inside a
// store call. On the thread of the application's event loop a transaction waits (blocking) only for
// another thread's transaction of the same store to end, going ahead of the others that wait for the
// gate (WriteGate::Ahead), then tries once, for kLockTry: a lock still held belongs to another
// program, and waiting for it would stop the loop. A coroutine there waits
// at its own level instead (Store::awaitedWrite). Elsewhere short tries, the gate let go between
// them, go on for the connection's busy timeout. A lock not had throws StoreBusyError.
class SqliteTransaction {
public:
    // How long a coroutine on the event loop's thread waits for the lock: well inside the time a
    // command-line request is given for its answer. Also the bound of a blocking wait for the gate.
    static constexpr std::chrono::milliseconds kEventLoopLockWait{3000};
    // One try's own wait, and the pause between two tries.
    static constexpr std::chrono::milliseconds kLockTry{10};
    static constexpr std::chrono::milliseconds kLockPause{25};

    explicit SqliteTransaction(SqliteConnection &connection);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    // Opens a transaction only where the gate and the lock are free now (one try of kLockTry); null
    // otherwise, having taken nothing.
    static std::unique_ptr<SqliteTransaction> tryOpen(SqliteConnection &connection);

    // StoreBusyError naming the connection's file, for a lock not had in time.
    [[noreturn]] static void throwBusy(SqliteConnection &connection);

    void commit();

private:
    enum class Tries { once, asTheThreadMay };
    SqliteTransaction(SqliteConnection &connection, Tries tries);

    // Takes the gate within `gateWait` and tries BEGIN IMMEDIATE once; false, holding nothing, when
    // either is held.
    bool tryBegin(std::chrono::milliseconds gateWait);
    // One BEGIN IMMEDIATE that waits at most kLockTry.
    void beginBriefly();
    void beginWaiting();
    void releaseGate();

    SqliteConnection &connection_;
    WriteGate *gate_;
    bool nested_;
    bool open_ = true;
    bool holdsGate_ = false;
    bool done_ = false;
};

} // namespace quillmarsh
