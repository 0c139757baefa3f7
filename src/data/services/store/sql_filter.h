#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace quillmarsh {

using SqlValue = std::variant<int64_t, QString>;

// The WHERE, ORDER BY and LIMIT part of a query. Column names and SQL words come from the code as
// literals; every value is a bound parameter.
class SqlFilter {
public:
    // "column" = value
    SqlFilter &equals(const char *column, SqlValue value);
    // A condition written in the code, with one "?" per value.
    SqlFilter &where(const char *condition, std::vector<SqlValue> values = {});
    SqlFilter &orderBy(const char *order);
    SqlFilter &limit(int64_t count, int64_t offset = 0);

    std::string sql() const;
    // The values in the order of their "?" in sql().
    std::vector<SqlValue> values() const;

private:
    std::vector<std::string> conditions_;
    std::vector<SqlValue> values_;
    std::string order_;
    std::string limit_;
    std::vector<SqlValue> limitValues_;
};

} // namespace quillmarsh
