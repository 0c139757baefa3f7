/*
 * Owns one compiled SQL statement and turns SQLite's error codes into exceptions. A caller binds
 * values, steps until false while reading the columns of each row, and resets before binding
 * again.
 */
#include "data/services/store/sqlite_statement.h"

#include "data/services/store/database_error.h"
#include "data/services/store/sqlite_failure.h"

#include <sqlite3.h>

#include <utility>

namespace quillmarsh {

SqliteStatement::SqliteStatement(sqlite3 *db, std::string_view sql) : db_(db) {
    // The length is passed because a string_view need not end in a zero byte. Only the first
    // statement in the text is compiled.
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        throw DatabaseError("SQLite cannot prepare \"" + std::string(sql) + "\": " + sqlite3_errmsg(db));
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept {
    // Without this check a self-assignment would finalize the very statement it is meant to keep.
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

void SqliteStatement::fail(int rc) const {
    const char *sql = sqlite3_sql(stmt_);
    throwSqliteFailure(db_, rc, sqlite3_errmsg(db_), sql ? sql : "");
}

void SqliteStatement::bindNull(int index) {
    if (const int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK) {
        fail(rc);
    }
}

void SqliteStatement::bind(int index, int64_t value) {
    if (const int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK) {
        fail(rc);
    }
}

void SqliteStatement::bind(int index, const QString &value) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, since `utf8` is freed on return.
    if (const int rc =
            sqlite3_bind_text64(stmt_, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                SQLITE_TRANSIENT, SQLITE_UTF8);
        rc != SQLITE_OK) {
        fail(rc);
    }
}

void SqliteStatement::bind(int index, const std::optional<QString> &value) {
    if (value) {
        bind(index, *value);
    } else {
        // In SQL a comparison `= ?` bound to NULL matches no row.
        bindNull(index);
    }
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // Ends the failed execution before the throw. The reset reports the same error again, so
    // fail() still finds its message.
    sqlite3_reset(stmt_);
    fail(rc);
}

void SqliteStatement::run() {
    while (step()) {
    }
}

void SqliteStatement::reset() {
    sqlite3_reset(stmt_);
    // A reset alone keeps the old bindings; once cleared, a parameter left unbound in the next run
    // reads as NULL.
    sqlite3_clear_bindings(stmt_);
}

bool SqliteStatement::isNull(int column) const {
    // Ask this before reading the column as another type, because SQLite leaves the type undefined
    // after a conversion.
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int64_t SqliteStatement::columnInt64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string_view SqliteStatement::columnUtf8(int column) const {
    // The text is fetched before the size, as fetching may convert the value to UTF-8 and change
    // its length. The view points into SQLite's memory and ends with the next step or reset.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return text ? std::string_view(text, static_cast<size_t>(size)) : std::string_view();
}

QString SqliteStatement::columnText(int column) const {
    const std::string_view utf8 = columnUtf8(column);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace quillmarsh
