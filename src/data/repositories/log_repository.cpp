/*
 * Stores operation records and answers queries and counts about them, each limited to one user's
 * uid. A new record is stamped, frees its intent, is stored and is then entered in its task, all
 * in one transaction. Queries are put together from the small filter helpers below, which add
 * conditions to a shared SqlFilter. The all-time counts come from operationLogCountsOf, while
 * today's counts and the figures of one rule are counted over the records.
 */
#include "data/repositories/log_repository.h"

#include "data/repositories/execution_task_repository.h"

#include "data/services/store/operation_log_counts.h"

#include <QDate>
#include <QDateTime>

#include <string>

namespace quillmarsh {

namespace {

// The id settles the order of records with the same timestamp. Without it, pages read by limit and
// offset could repeat or skip such records.
constexpr const char *kNewestFirst = "\"timestamp\" DESC, \"id\" DESC";

SqlFilter owner(const QString &userId) {
    return SqlFilter().equals("uid", userId);
}

SqlFilter succeeded(const QString &userId) {
    return owner(userId).equals("success", int64_t{1});
}

// The filter is taken by value, so the caller's own stays as it was. Times are compared as UTC
// microseconds: at UTC+8, local midnight is 16:00 UTC of the day before, and a record exactly at
// that moment is not counted.
SqlFilter today(SqlFilter filter) {
    return filter.where("\"timestamp\" > ?", {LogRepository::startOfToday().utcMicros()});
}

bool given(const std::optional<QString> &text) {
    return text && !text->isEmpty();
}

// The condition must hold exactly one placeholder. The text is bound to it rather than joined into
// the SQL, so a quote in a search text is just a character.
void containsIgnoringCase(SqlFilter &filter, const char *condition, const std::optional<QString> &needle) {
    if (given(needle)) {
        filter.where(condition, {*needle});
    }
}

} // namespace

// Worked out anew on each call, so a program left running past midnight counts for the new day.
DateTime LogRepository::startOfToday() {
    return DateTime::fromQDateTime(QDateTime(QDate::currentDate(), QTime(0, 0), Qt::LocalTime));
}

int64_t LogRepository::addLog(OperationLog &log) {
    // Such a record already has its row and id. Going on would give it a later timestamp and pass
    // it to addToTask here; its intent is left to IntentRepository::closeWithNextWrite.
    if (log.storedAhead) {
        return log.id;
    }
    return store_.write([&] { return addLogInTransaction(log); });
}

int64_t LogRepository::addLogInTransaction(OperationLog &log) {
    log.timestamp = DateTime::now();
    // Removing the intent in the record's transaction means a run cut short leaves either the open
    // intent or the finished record, not both and not neither.
    if (log.intentId) {
        store_.fileIntents().removeWhere(SqlFilter().equals("id", *log.intentId));
    }
    // The id is written back before addToTask, so the task is given the record under its stored
    // id.
    log.id = store_.operationLogs().put(log);
    ExecutionTaskRepository(store_).addToTask(log);
    return log.id;
}

void LogRepository::markUndone(int64_t id) {
    // Updates the one column instead of storing the record again, as addLog would replace its
    // timestamp.
    store_.write([&] { store_.operationLogs().update("\"undone\" = 1", {}, SqlFilter().equals("id", id)); });
}

QList<OperationLog> LogRepository::getLogs(int64_t limit, const QString &userId, const LogFilter &filter) {
    // Built on the first call and kept, so the c_str pointers handed to the filter stay valid.
    static const std::string ruleNameContains =
        std::string(Store::kContainsIgnoringCase) + "(\"ruleName\", ?)";
    static const std::string sourcePathContains =
        std::string(Store::kContainsIgnoringCase) + "(\"sourcePath\", ?)";
    SqlFilter query = owner(userId);
    containsIgnoringCase(query, ruleNameContains.c_str(), filter.ruleName);
    containsIgnoringCase(query, sourcePathContains.c_str(), filter.sourcePath);
    if (given(filter.actionType)) {
        // The starting value is what remains when enumFromName does not know the name.
        ActionType type = ActionType::moveFile;
        enumFromName(*filter.actionType, type);
        query.equals("actionType", int64_t{ordinalOf(type)});
    }
    if (filter.success) {
        query.equals("success", int64_t{*filter.success ? 1 : 0});
    }
    if (filter.startDate) {
        query.where("\"timestamp\" > ?", {filter.startDate->utcMicros()});
    }
    return store_.operationLogs().select(query.orderBy(kNewestFirst).limit(limit, filter.offset));
}

QList<OperationLog> LogRepository::getRecentLogs(const QString &userId) {
    return store_.operationLogs().select(owner(userId).orderBy(kNewestFirst).limit(kRecentLogCount));
}

QList<OperationLog> LogRepository::getLogsByIds(const QList<int64_t> &ids, const QString &userId) {
    QList<OperationLog> found;
    // One lookup per id keeps the order and the repeats of the list: ids 7, 3, 7 give the records
    // 7, 3, 7, and an id without a match adds nothing.
    for (int64_t id : ids) {
        if (auto log = store_.operationLogs().first(owner(userId).equals("id", id))) {
            found.append(*log);
        }
    }
    return found;
}

int64_t LogRepository::getLogCount(const QString &userId) {
    return storage::operationLogCountsOf(store_.connection(), userId).total;
}

int64_t LogRepository::getTotalLogCount(const QString &userId) {
    return getLogCount(userId);
}

int64_t LogRepository::getSuccessCount(const QString &userId) {
    return storage::operationLogCountsOf(store_.connection(), userId).success;
}

int64_t LogRepository::getTodayLogCount(const QString &userId) {
    return store_.operationLogs().count(today(owner(userId)));
}

int64_t LogRepository::getTodaySuccessCount(const QString &userId) {
    return store_.operationLogs().count(today(succeeded(userId)));
}

int64_t LogRepository::clearAllLogs(const QString &userId) {
    return store_.write([&] { return store_.operationLogs().removeWhere(owner(userId)); });
}

nlohmann::ordered_json LogRepository::getStatsByRuleUuid(const QString &ruleUuid, const QString &userId) {
    const SqlFilter ofRule = owner(userId).equals("ruleUuid", ruleUuid);
    const int64_t total = store_.operationLogs().count(ofRule);
    // equals changes the filter it is called on, so each narrower query works on a copy of ofRule.
    const int64_t success = store_.operationLogs().count(SqlFilter(ofRule).equals("success", int64_t{1}));
    const auto newest = store_.operationLogs().first(SqlFilter(ofRule).orderBy(kNewestFirst));
    nlohmann::ordered_json stats;
    stats["total"] = total;
    stats["success"] = success;
    // Derived from the two counts: 10 records with 7 successes give 3 failed. A rule without
    // records gives three zeros and a null lastExecutedAt.
    stats["failed"] = total - success;
    stats["lastExecutedAt"] =
        newest ? nlohmann::ordered_json(newest->timestamp.toLocal().toIso8601String().toStdString())
               : nullptr;
    return stats;
}

} // namespace quillmarsh
