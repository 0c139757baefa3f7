#pragma once

namespace quillmarsh {

class SqliteConnection;

// A write transaction that rolls back unless committed. The outermost one takes the write lock at
// once (BEGIN IMMEDIATE); one opened inside another becomes a savepoint, so that a failing inner
// step undoes only itself and the outer transaction still decides.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection &connection);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    void commit();

private:
    SqliteConnection &connection_;
    bool nested_;
    bool done_ = false;
};

} // namespace quillmarsh
