#pragma once

#include <chrono>

namespace quillmarsh {

class SqliteConnection;

// A write transaction that rolls back unless committed. The outermost one takes the write lock at
// once (BEGIN IMMEDIATE); one opened inside another becomes a savepoint, so that a failing inner
// step undoes only itself and the outer transaction still decides.
// On the thread of the application's event loop the wait for a lock another connection holds never
// blocks that loop: short tries, the loop running between them, for at most kEventLoopLockWait;
// elsewhere the connection's busy timeout waits. A lock not had in time throws StoreBusyError.
class SqliteTransaction {
public:
    // Well inside the time a command-line request is given for its answer.
    static constexpr std::chrono::milliseconds kEventLoopLockWait{3000};
    // One try's own wait, and the loop's turn between two tries.
    static constexpr std::chrono::milliseconds kLockTry{10};
    static constexpr std::chrono::milliseconds kLockPause{25};

    explicit SqliteTransaction(SqliteConnection &connection);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    void commit();

private:
    void begin();
    // One BEGIN IMMEDIATE that waits at most kLockTry.
    void tryBegin();

    SqliteConnection &connection_;
    bool nested_;
    bool done_ = false;
};

} // namespace quillmarsh
