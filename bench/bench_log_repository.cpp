// Operation log store: writing one record per transaction, and reading the run log's first page
// from a store of 1,000,000 records of 3 users, against the same page through a bare statement.
#include "operation_log_filler.h"
#include "ratio_report.h"

#include "data/repositories/log_repository.h"
#include "data/services/store/store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace quillmarsh {
namespace {

constexpr int kRecords = 1000000;
constexpr int kPage = 50;
const QString kUser = QStringLiteral("user-1");

// Built once per run in one transaction: 3 users in turn, 20 rule names, one record a second up
// to now, so about a day of it is today's.
struct BigStore {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;

    BigStore() {
        store = std::make_unique<Store>(dir.filePath("bench.sqlite"));
        bench::fillOperationLogs(*store, kRecords,
                                 [](int i) { return QStringLiteral("user-%1").arg(i % 3); });
    }
};

BigStore &bigStore() {
    static BigStore instance;
    return instance;
}

void BM_AddLog(benchmark::State &state) {
    QTemporaryDir dir;
    Store store(dir.filePath("add.sqlite"));
    LogRepository repo(store);
    for (auto _ : state) {
        OperationLog log;
        log.uid = kUser;
        log.ruleName = QStringLiteral("Task 01 of the day");
        log.ruleUuid = QStringLiteral("rule-1");
        log.sourcePath = QStringLiteral("/home/someone/Downloads/file.pdf");
        log.targetPath = QStringLiteral("/home/someone/Documents/sorted/file.pdf");
        benchmark::DoNotOptimize(repo.addLog(log));
    }
}
BENCHMARK(BM_AddLog)->Unit(benchmark::kMicrosecond);

void BM_GetLogsFirstPage(benchmark::State &state) {
    LogRepository repo(*bigStore().store);
    for (auto _ : state) {
        benchmark::DoNotOptimize(repo.getLogs(kPage, kUser));
    }
}
BENCHMARK(BM_GetLogsFirstPage)->Unit(benchmark::kMicrosecond);

void BM_GetLogsFilteredPage(benchmark::State &state) {
    LogRepository repo(*bigStore().store);
    LogFilter filter;
    filter.ruleName = QStringLiteral("task 07");
    for (auto _ : state) {
        benchmark::DoNotOptimize(repo.getLogs(kPage, kUser, filter));
    }
}
BENCHMARK(BM_GetLogsFilteredPage)->Unit(benchmark::kMicrosecond);

// The same first page through a bare prepared statement, reading every column.
void BM_RawSqliteFirstPage(benchmark::State &state) {
    sqlite3 *db = bigStore().store->connection().handle();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT * FROM \"OperationLog\" WHERE \"uid\" = ? ORDER BY \"timestamp\" DESC, \"id\" DESC "
        "LIMIT ?",
        -1, &stmt, nullptr);
    const std::string user = kUser.toStdString();
    for (auto _ : state) {
        sqlite3_bind_text(stmt, 1, user.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(stmt, 2, kPage);
        std::vector<std::vector<std::string>> rows;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                row.emplace_back(text ? text : "");
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_finalize(stmt);
}
BENCHMARK(BM_RawSqliteFirstPage)->Unit(benchmark::kMicrosecond);

void BM_GetTodayLogCount(benchmark::State &state) {
    LogRepository repo(*bigStore().store);
    for (auto _ : state) {
        benchmark::DoNotOptimize(repo.getTodayLogCount(kUser));
    }
}
BENCHMARK(BM_GetTodayLogCount)->Unit(benchmark::kMicrosecond);

// The yardstick of the two above: every record of the user read.
void BM_GetLogsAllRowsOfUser(benchmark::State &state) {
    LogRepository repo(*bigStore().store);
    for (auto _ : state) {
        benchmark::DoNotOptimize(repo.getLogs(kRecords, kUser));
    }
}
BENCHMARK(BM_GetLogsAllRowsOfUser)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace quillmarsh

int main(int argc, char **argv) {
    return quillmarsh::bench::runWithRatios(argc, argv,
                                            {{"BM_GetLogsFirstPage", "BM_RawSqliteFirstPage", 1.5},
                                             {"BM_GetLogsFilteredPage", "BM_GetLogsAllRowsOfUser", 0.1},
                                             {"BM_GetTodayLogCount", "BM_GetLogsAllRowsOfUser", 0.1}});
}
