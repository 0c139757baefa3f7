#pragma once

#include "data/services/store/sqlite_statement.h"

#include <QString>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

struct sqlite3;

namespace quillmarsh {

class WriteGate;

// A prepared statement borrowed from the connection's cache; reset and handed back on destruction.
class CachedStatement {
public:
    // Either a shared statement with its busy flag, or one of its own.
    CachedStatement(SqliteStatement *shared, bool *busy, std::unique_ptr<SqliteStatement> own);
    ~CachedStatement();
    CachedStatement(CachedStatement &&other) noexcept;
    CachedStatement(const CachedStatement &) = delete;
    CachedStatement &operator=(const CachedStatement &) = delete;

    SqliteStatement &operator*() const { return *stmt_; }
    SqliteStatement *operator->() const { return stmt_; }

private:
    SqliteStatement *stmt_;
    bool *busy_;
    std::unique_ptr<SqliteStatement> own_;
};

// One open SQLite database file. Closing happens when the object goes.
class SqliteConnection {
public:
    explicit SqliteConnection(const QString &filePath);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // Runs SQL that takes no parameters (schema, pragmas, several statements at once).
    void exec(std::string_view sql);
    // Runs one statement without parameters through the cache: transaction control, which every
    // write repeats, is then compiled once.
    void run(const std::string &sql);
    // A new statement owned by the caller.
    SqliteStatement prepare(std::string_view sql) { return SqliteStatement(db_, sql); }
    // A statement from the cache, prepared once per SQL text; a second user of the same text
    // while the first still holds it gets a statement of its own.
    CachedStatement statement(const std::string &sql);

    // How long a statement waits for a lock another connection holds before it fails with
    // StoreBusyError (none by default).
    void setBusyTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds busyTimeout() const { return busyTimeout_; }

    // The gate its write transactions hold, shared with the other connections of this process to
    // the same file (none by default).
    void shareWriteGate(std::shared_ptr<WriteGate> gate) { writeGate_ = std::move(gate); }
    const std::shared_ptr<WriteGate> &writeGate() const { return writeGate_; }

    int64_t lastInsertRowId() const;
    int64_t changes() const;
    bool inTransaction() const;
    sqlite3 *handle() const { return db_; }

private:
    struct CacheEntry {
        std::unique_ptr<SqliteStatement> stmt;
        bool busy = false;
    };
    sqlite3 *db_ = nullptr;
    std::chrono::milliseconds busyTimeout_{0};
    std::shared_ptr<WriteGate> writeGate_;
    std::unordered_map<std::string, CacheEntry> cache_;
};

} // namespace quillmarsh
