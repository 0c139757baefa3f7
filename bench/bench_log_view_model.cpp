// The run log and home page models over a store of 1,000,000 records of 3 users, against the
// repository calls each of their loads makes, alone.
#include "million_log_store.h"
#include "qt_application.h"
#include "ratio_report.h"

#include "data/repositories/log_repository.h"
#include "data/repositories/rule_repository.h"
#include "data/services/database_service.h"
#include "presentation/view_models/dashboard_view_model.h"
#include "presentation/view_models/log_view_model.h"

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace quillmarsh {
namespace {

// Times a view model's load and, separately, the repository calls it is compared with, and main
// pairs the two benchmarks by name. The log benchmarks take an argument of 0, 1 or 2, which
// applyFilter turns into model settings and repositoryFilter into the equivalent query filter.
// Every benchmark reaches the same store through services(), so the two sides of a pair read the
// same records.
constexpr int kLimit = 200;
const QString kGuest = QStringLiteral("guest");

// The application is set up before the store is first asked for. The model benchmarks call this
// only for that effect, as their models are built without being handed a store.
bench::MillionLogStore &services() {
    bench::application();
    return bench::millionLogStore();
}

// 0: no filter; 1: failures only; 2: a rule-name text.
void applyFilter(LogViewModel &model, int64_t which) {
    // Clearing first is what makes 0 mean unfiltered.
    model.clearFilters();
    if (which == 1) {
        model.setFilterStatus(QStringLiteral("fail"));
    } else if (which == 2) {
        model.setFilterRuleName(QStringLiteral("task 07"));
    }
}

// Has to select the same records as applyFilter for the same number; if only one of them changes,
// the ratio compares two different queries.
LogFilter repositoryFilter(int64_t which) {
    LogFilter filter;
    if (which == 1) {
        filter.success = false;
    } else if (which == 2) {
        filter.ruleName = QStringLiteral("task 07");
    }
    return filter;
}

void BM_LogViewModelLoad(benchmark::State &state) {
    services();
    LogViewModel model;
    applyFilter(model, state.range(0));
    // Model and filter are set up once outside the loop, so each round times a reload alone.
    for (auto _ : state) {
        QCoro::waitFor(model.loadLogs(kLimit));
        benchmark::DoNotOptimize(model.rawLogCount());
    }
}
BENCHMARK(BM_LogViewModelLoad)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_LogRepositoryCalls(benchmark::State &state) {
    LogRepository logs(services().root->database().store());
    const LogFilter filter = repositoryFilter(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(logs.getLogs(kLimit, kGuest, filter));
        // The filter narrows the page only; both counts cover all of the user's records.
        benchmark::DoNotOptimize(logs.getTotalLogCount(kGuest));
        benchmark::DoNotOptimize(logs.getSuccessCount(kGuest));
    }
}
BENCHMARK(BM_LogRepositoryCalls)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_DashboardLoad(benchmark::State &state) {
    services();
    DashboardViewModel model;
    for (auto _ : state) {
        QCoro::waitFor(model.loadDashboard());
        benchmark::DoNotOptimize(model.totalCount());
    }
}
BENCHMARK(BM_DashboardLoad)->Unit(benchmark::kMillisecond);

void BM_DashboardCalls(benchmark::State &state) {
    Store &store = services().root->database().store();
    LogRepository logs(store);
    RuleRepository rules(store);
    for (auto _ : state) {
        benchmark::DoNotOptimize(logs.getTotalLogCount(kGuest));
        benchmark::DoNotOptimize(logs.getTodayLogCount(kGuest));
        benchmark::DoNotOptimize(logs.getSuccessCount(kGuest));
        benchmark::DoNotOptimize(logs.getRecentLogs(kGuest));
        benchmark::DoNotOptimize(rules.getAllRules(kGuest));
    }
}
BENCHMARK(BM_DashboardCalls)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillmarsh

int main(int argc, char **argv) {
    // With repository calls of 10 ms, a target of 1.2 corresponds to a load of 12 ms. The suffixes
    // /0 to /2 come from the Arg values and must match them.
    return quillmarsh::bench::runWithRatios(argc, argv,
                                            {{"BM_LogViewModelLoad/0", "BM_LogRepositoryCalls/0", 1.2},
                                             {"BM_LogViewModelLoad/1", "BM_LogRepositoryCalls/1", 1.2},
                                             {"BM_LogViewModelLoad/2", "BM_LogRepositoryCalls/2", 1.2},
                                             {"BM_DashboardLoad", "BM_DashboardCalls", 1.2}});
}
