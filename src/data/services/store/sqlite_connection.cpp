/*
 * Opens one database file and lends out prepared statements from a cache keyed by SQL text. A loan
 * sets the entry's busy flag and its destructor clears it, so two loops over the same text never
 * share a cursor. Loans point into the cache and must end before the connection does.
 */
#include "data/services/store/sqlite_connection.h"

#include "data/services/store/database_error.h"
#include "data/services/store/sqlite_failure.h"
#include "data/services/store/wal_gathering_vfs.h"

#include <sqlite3.h>

#include <utility>

namespace quillmarsh {

// Members are initialised in declaration order, so stmt_ reads `own` before own_ moves it away.
CachedStatement::CachedStatement(SqliteStatement *shared, bool *busy, std::unique_ptr<SqliteStatement> own)
    : stmt_(own ? own.get() : shared), busy_(busy), own_(std::move(own)) {}

// Nulling the source's pointer makes its destructor return early, so the statement is handed back
// once.
CachedStatement::CachedStatement(CachedStatement &&other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), busy_(std::exchange(other.busy_, nullptr)),
      own_(std::move(other.own_)) {}

CachedStatement::~CachedStatement() {
    if (!stmt_) {
        return;
    }
    stmt_->reset();
    if (busy_) {
        *busy_ = false;
    }
}

SqliteConnection::SqliteConnection(const QString &filePath) {
    const int rc = sqlite3_open_v2(filePath.toUtf8().constData(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   storage::walGatheringVfsName());
    if (rc != SQLITE_OK) {
        // A failed open normally still yields a handle. It is closed here because no destructor
        // runs for a constructor that throws, and the message is copied first because closing
        // frees it.
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        throw DatabaseError("SQLite cannot open " + filePath.toStdString() + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
}

SqliteConnection::~SqliteConnection() {
    // Statements have to be finalized first, as sqlite3_close refuses to close a connection that
    // still has some.
    cache_.clear();
    sqlite3_close(db_);
}

void SqliteConnection::exec(std::string_view sql) {
    char *error = nullptr;
    const int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throwSqliteFailure(db_, rc, message, std::string(sql));
    }
}

void SqliteConnection::run(const std::string &sql) {
    statement(sql)->run();
}

CachedStatement SqliteConnection::statement(const std::string &sql) {
    auto [it, inserted] = cache_.try_emplace(sql);
    if (inserted) {
        it->second.stmt = std::make_unique<SqliteStatement>(db_, sql);
    }
    if (it->second.busy) {
        return CachedStatement(nullptr, nullptr, std::make_unique<SqliteStatement>(db_, sql));
    }
    it->second.busy = true;
    // The flag's address stays valid as the cache grows, since an unordered_map does not move its
    // elements.
    return CachedStatement(it->second.stmt.get(), &it->second.busy, nullptr);
}

void SqliteConnection::setBusyTimeout(std::chrono::milliseconds timeout) {
    busyTimeout_ = timeout;
    sqlite3_busy_timeout(db_, static_cast<int>(timeout.count()));
}

int64_t SqliteConnection::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

int64_t SqliteConnection::changes() const {
    return sqlite3_changes64(db_);
}

bool SqliteConnection::inTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

} // namespace quillmarsh
