// A storm: 50,000 files created in a watched folder without a pause, more events than the kernel
// queues, so the monitor must rescan after the overflow. Every file must end up moved by the rule,
// within 3x of what a full scan of the same rule would spend on as many files plus one stability
// wait; the full scan is measured first in the same run, over the same engine.

#include "monitor_bench_support.h"
#include "ratio_report.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace quillmarsh::bench {
namespace {

constexpr int kFiles = 50000;
constexpr int kTimeoutMs = 300000;
constexpr int kScanFiles = 10000;
constexpr double kTarget = 3.0;

void writeFiles(const QString &folder, const QString &prefix, int count) {
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/%1%2.txt").arg(prefix).arg(i));
        if (file.open(QIODevice::WriteOnly)) {
            file.write("x");
        }
    }
}

// The full scan's time per moved file: the storm's rule over a folder the monitor does not watch.
double fullScanMsPerMovedFile(MonitorBench &bench) {
    const QString folder = bench.newFolder(QStringLiteral("scan-in"));
    writeFiles(folder, QStringLiteral("scan"), kScanFiles);
    Rule rule = bench.rule();
    rule.sourceDirs = {folder};
    rule.actions[0].destination = bench.newFolder(QStringLiteral("scan-sorted"));
    QElapsedTimer clock;
    clock.start();
    const FullScanResult result = QCoro::waitFor(bench.engine().executeFullScan(rule, rule.uid));
    return static_cast<double>(clock.nsecsElapsed()) / 1e6 / std::max(result.executed, 1);
}

int countFiles(const QString &folder) {
    return static_cast<int>(QDir(folder).entryList(QDir::Files | QDir::Hidden).size());
}

void BM_MonitorStorm(benchmark::State &state) {
    for (auto _ : state) {
        MonitorBench bench(1);
        const double scanMsPerFile = fullScanMsPerMovedFile(bench);
        const QString inbox = bench.folders().first();
        QElapsedTimer clock;
        clock.start();
        // Created without returning to the event loop, so nothing is read while the queue fills.
        writeFiles(inbox, QStringLiteral("storm"), kFiles);
        const double createdMs = static_cast<double>(clock.elapsed());
        int moved = 0;
        const bool allMoved = runLoopUntil(
            [&] {
                static QElapsedTimer lastCount;
                if (!lastCount.isValid() || lastCount.elapsed() > 250) {
                    lastCount.restart();
                    moved = countFiles(bench.sorted());
                }
                return moved == kFiles;
            },
            kTimeoutMs);
        const double allMovedMs = static_cast<double>(clock.elapsed());
        // A stable file is handed over after two equal length readings, one interval apart each.
        const double stableWaitMs = 2.0 * MonitorSettings{}.stableCheckIntervalMs;
        const double yardstickMs = kFiles * scanMsPerFile + stableWaitMs;
        state.counters["created_ms"] = createdMs;
        state.counters["all_moved_ms"] = allMovedMs;
        state.counters["moved"] = moved;
        state.counters["missed"] = kFiles - moved;
        state.counters["left_in_inbox"] = countFiles(inbox);
        state.counters["storm_ms_per_file"] = allMovedMs / kFiles;
        state.counters["scan_ms_per_file"] = scanMsPerFile;
        std::printf("storm: %d of %d files moved in %.0f ms (%.4f ms per file); full scan %.4f ms per moved "
                    "file; yardstick %d x %.4f ms + %.0f ms stability wait = %.0f ms\n",
                    moved, kFiles, allMovedMs, allMovedMs / kFiles, scanMsPerFile, kFiles, scanMsPerFile,
                    stableWaitMs, yardstickMs);
        printRatio({"BM_MonitorStorm all_moved_ms", "full scan of as many files + stability wait", kTarget},
                   allMovedMs / yardstickMs);
        if (!allMoved) {
            state.SkipWithError("files were missed");
        }
    }
}

BENCHMARK(BM_MonitorStorm)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace quillmarsh::bench
