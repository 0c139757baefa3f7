/*
 * Gathers conditions, order and limit with their values and joins them into SQL only when asked,
 * so the clauses come out in valid order whatever the order of the calls.
 */
#include "data/services/store/sql_filter.h"

namespace quillmarsh {

SqlFilter &SqlFilter::equals(const char *column, SqlValue value) {
    conditions_.push_back(std::string("\"") + column + "\" = ?");
    values_.push_back(std::move(value));
    return *this;
}

SqlFilter &SqlFilter::where(const char *condition, std::vector<SqlValue> values) {
    conditions_.emplace_back(condition);
    values_.insert(values_.end(), std::make_move_iterator(values.begin()),
                   std::make_move_iterator(values.end()));
    return *this;
}

SqlFilter &SqlFilter::orderBy(const char *order) {
    order_ = order;
    return *this;
}

SqlFilter &SqlFilter::limit(int64_t count, int64_t offset) {
    limit_ = " LIMIT ? OFFSET ?";
    limitValues_ = {count, offset};
    return *this;
}

std::vector<SqlValue> SqlFilter::values() const {
    // The limit's placeholders end the text, so its values go last: equals("a", 1) with limit(10,
    // 5) gives 1, 10, 5.
    std::vector<SqlValue> all = values_;
    all.insert(all.end(), limitValues_.begin(), limitValues_.end());
    return all;
}

std::string SqlFilter::sql() const {
    std::string out;
    for (size_t i = 0; i < conditions_.size(); ++i) {
        // The parentheses keep an OR inside its own condition when another is joined with AND.
        out += (i == 0 ? " WHERE (" : " AND (") + conditions_[i] + ")";
    }
    if (!order_.empty()) {
        out += " ORDER BY " + order_;
    }
    return out + limit_;
}

} // namespace quillmarsh
