#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace quillmarsh {

// One prepared statement. Values reach SQL only through the bind calls, never as text.
class SqliteStatement {
public:
    SqliteStatement(sqlite3 *db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Parameters are numbered from 1, as in SQLite.
    void bindNull(int index);
    void bind(int index, int64_t value);
    void bind(int index, const QString &value);
    void bind(int index, const std::optional<QString> &value);

    // Advances to the next row; false when the statement has finished.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    // Makes the statement ready to run again with new parameters.
    void reset();

    // Columns are numbered from 0.
    bool isNull(int column) const;
    int64_t columnInt64(int column) const;
    QString columnText(int column) const;
    std::string_view columnUtf8(int column) const;

    sqlite3_stmt *handle() const { return stmt_; }

private:
    [[noreturn]] void fail(int rc) const;

    sqlite3 *db_ = nullptr;
    sqlite3_stmt *stmt_ = nullptr;
};

} // namespace quillmarsh
