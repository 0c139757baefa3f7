#pragma once

#include "data/models/record_identity.h"
#include "data/services/store/codecs/record_codec.h"
#include "data/services/store/codecs/stored_value.h"
#include "data/services/store/sql_filter.h"
#include "data/services/store/sqlite_connection.h"

#include <QList>

#include <cstdint>
#include <optional>
#include <string>

namespace quillmarsh {

// Typed access to one table of the store: column 0 is `id`, then the record's fields in order.
template <typename R> class Collection {
    using Codec = storage::RecordCodec<R>;

public:
    explicit Collection(SqliteConnection &connection) : db_(connection) {}

    std::optional<R> get(int64_t id) const { return first(SqlFilter().equals("id", id)); }

    // Stores the record: a new one (auto-assign id) gets the next free id, written back into it; a
    // known id overwrites that record; another record holding one of its unique keys is removed.
    // A record of an owner whose data was removed is not stored at all (removed_owners.h): it keeps
    // the id it had, and nothing else changes.
    int64_t put(R &record) const {
        auto stmt = db_.statement(insertSql());
        if (record.id == kAutoAssignId) {
            stmt->bindNull(1);
        } else {
            stmt->bind(1, record.id);
        }
        int column = 2;
        std::apply([&](const auto &...f) { (storage::bindValue(*stmt, column++, record.*(f.member)), ...); },
                   Codec::fields);
        stmt->run();
        if (db_.changes() == 0) {
            return record.id;
        }
        record.id = db_.lastInsertRowId();
        return record.id;
    }

    QList<R> select(const SqlFilter &filter = {}) const {
        auto stmt = query(selectSql() + filter.sql(), filter.values());
        QList<R> out;
        while (stmt->step()) {
            out.append(read(*stmt));
        }
        return out;
    }

    std::optional<R> first(SqlFilter filter) const {
        filter.limit(1);
        auto stmt = query(selectSql() + filter.sql(), filter.values());
        return stmt->step() ? std::optional<R>(read(*stmt)) : std::nullopt;
    }

    int64_t count(const SqlFilter &filter = {}) const {
        auto stmt = query("SELECT COUNT(*) FROM \"" + std::string(Codec::table) + "\"" + filter.sql(),
                          filter.values());
        return stmt->step() ? stmt->columnInt64(0) : 0;
    }

    // Hard delete; answers how many records went.
    int64_t removeWhere(const SqlFilter &filter) const {
        auto stmt =
            query("DELETE FROM \"" + std::string(Codec::table) + "\"" + filter.sql(), filter.values());
        stmt->run();
        return db_.changes();
    }

    // Changes columns of the matching records in place; `assignments` is SQL written in the code.
    int64_t update(const char *assignments, std::vector<SqlValue> values, const SqlFilter &filter) const {
        for (SqlValue &v : filter.values()) {
            values.push_back(std::move(v));
        }
        auto stmt =
            query("UPDATE \"" + std::string(Codec::table) + "\" SET " + assignments + filter.sql(), values);
        stmt->run();
        return db_.changes();
    }

    // A record from a row whose column 0 is `id` followed by the fields: missing values keep the
    // record's read-back defaults.
    static R read(const SqliteStatement &row) {
        R record = R::readBackDefaults();
        record.id = row.columnInt64(0);
        int column = 1;
        std::apply(
            [&](const auto &...f) {
                ((row.isNull(column) ? void() : storage::readValue(row, column, record.*(f.member)),
                  ++column),
                 ...);
            },
            Codec::fields);
        return record;
    }

    static std::string selectSql() {
        static const std::string sql = "SELECT \"id\"" + columnList() + " FROM \"" + Codec::table + "\"";
        return sql;
    }

private:
    // ", \"uuid\", \"uid\", ..." in field order.
    static std::string columnList() {
        std::string out;
        std::apply([&](const auto &...f) { ((out += ", \"" + std::string(f.name) + "\""), ...); },
                   Codec::fields);
        return out;
    }

    static const std::string &insertSql() {
        static const std::string sql = [] {
            std::string marks = "?";
            std::apply([&](const auto &...f) { ((static_cast<void>(f), marks += ", ?"), ...); },
                       Codec::fields);
            return "INSERT OR REPLACE INTO \"" + std::string(Codec::table) + "\" (\"id\"" + columnList() +
                   ") VALUES (" + marks + ")";
        }();
        return sql;
    }

    CachedStatement query(const std::string &sql, const std::vector<SqlValue> &values) const {
        auto stmt = db_.statement(sql);
        int index = 1;
        for (const SqlValue &v : values) {
            std::visit([&](const auto &value) { stmt->bind(index++, value); }, v);
        }
        return stmt;
    }

    SqliteConnection &db_;
};

} // namespace quillmarsh
