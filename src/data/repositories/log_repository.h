#pragma once

#include "data/models/operation_log.h"
#include "data/services/store/store.h"
#include "platform/date_time.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quillmarsh {

// The optional filters of LogRepository::getLogs; an empty text counts as not given.
struct LogFilter {
    int64_t offset = 0;
    // "Contains, ignoring case".
    std::optional<QString> ruleName;
    std::optional<QString> sourcePath;
    // An ActionType name; a name that is none filters as moveFile.
    std::optional<QString> actionType;
    std::optional<bool> success;
    // Only records strictly later than this.
    std::optional<DateTime> startDate;
};

// Access to the operation log records of the open store, per user (exact uid match).
class LogRepository {
public:
    static constexpr int kRecentLogCount = 8;

    explicit LogRepository(Store &store) : store_(store) {}

    // Stamps `timestamp` with now and stores the record (a known id replaces its record), removing
    // the record's open intent in the same transaction; answers the id. A record stored ahead of
    // its rename is not written again.
    int64_t addLog(OperationLog &log);
    // addLog's work inside a write transaction the caller holds: stamps, stores the record with
    // its task, removes its intent; answers the id.
    int64_t addLogInTransaction(OperationLog &log);
    // The user's records matching the filter, newest first, from the offset, at most `limit`.
    QList<OperationLog> getLogs(int64_t limit, const QString &userId, const LogFilter &filter = {});
    QList<OperationLog> getRecentLogs(const QString &userId);
    // The user's records with these ids in the list's order; missing ids (and other owners'
    // records) are left out, repeated ids repeat the record.
    QList<OperationLog> getLogsByIds(const QList<int64_t> &ids, const QString &userId);
    int64_t getLogCount(const QString &userId);
    int64_t getTotalLogCount(const QString &userId);
    int64_t getSuccessCount(const QString &userId);
    // Records strictly later than local midnight of today.
    int64_t getTodayLogCount(const QString &userId);
    int64_t getTodaySuccessCount(const QString &userId);
    // Marks one record as undone, leaving its time and everything else as it was.
    void markUndone(int64_t id);
    // Deletes the user's records in one write transaction; answers how many went.
    int64_t clearAllLogs(const QString &userId);
    // {"total", "success", "failed", "lastExecutedAt" (local ISO text or null)} of one rule's records.
    nlohmann::ordered_json getStatsByRuleUuid(const QString &ruleUuid, const QString &userId);

    // Local midnight of the current day.
    static DateTime startOfToday();

private:
    Store &store_;
};

} // namespace quillmarsh
