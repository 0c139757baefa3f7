// Latency of the real-time road: 1,000 files created at 100 per second in a watched folder, each
// timed from its creation until the rule has moved it (seen by a watcher on the destination).

#include "monitor_bench_support.h"
#include "platform/folder_watcher.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace quillmarsh::bench {
namespace {

// A timer creates the files while a watcher on the destination notes their arrival, both driven by
// the event loop that runLoopUntil runs. They share one clock and a table from file name to
// creation time: the maker adds an entry, and the arrival takes it out and stores the difference.
// The latencies then become percentiles and a count within the bound.
constexpr int kFiles = 1000;
constexpr int kCreateIntervalMs = 10;
constexpr int kTimeoutMs = 120000;

void BM_MonitorLatency(benchmark::State &state) {
    for (auto _ : state) {
        MonitorBench bench(1);
        const MonitorSettings settings;
        QHash<QString, qint64> created;
        std::vector<double> latencies;
        QElapsedTimer clock;
        clock.start();

        // Declared after the table, list and clock its handler captures by reference, so it is
        // destroyed before them.
        platform::FolderWatcher arrivals(bench.sorted());
        QObject::connect(
            &arrivals, &platform::FolderWatcher::changed, [&](const platform::FolderChange &change) {
                const QString name = QFileInfo(change.path).fileName();
                // Taking the entry out means a repeated event for the same name is not counted
                // twice, so there are never more latencies than files.
                if (change.kind == platform::FolderChangeKind::added && created.contains(name)) {
                    latencies.push_back(static_cast<double>(clock.elapsed() - created.take(name)));
                }
            });
        // Watching starts before the first file is made, so early arrivals are not missed.
        arrivals.start();

        int made = 0;
        QTimer maker;
        QObject::connect(&maker, &QTimer::timeout, [&] {
            const QString name = QStringLiteral("file%1.txt").arg(made++);
            QFile file(bench.folders().first() + QLatin1Char('/') + name);
            if (file.open(QIODevice::WriteOnly)) {
                file.write("payload");
            }
            file.close();
            // Stamped after the close, so writing the file is not part of its latency.
            created.insert(name, clock.elapsed());
            if (made == kFiles) {
                maker.stop();
            }
        });
        // Coarse timers may shift their interval by some percent, which would alter the creation
        // rate.
        maker.setTimerType(Qt::PreciseTimer);
        maker.start(kCreateIntervalMs);
        const bool allArrived = runLoopUntil([&] { return latencies.size() == kFiles; }, kTimeoutMs);

        const double stableWaitMs = 2.0 * settings.stableCheckIntervalMs;
        state.counters["moved"] = static_cast<double>(latencies.size());
        state.counters["missing"] = static_cast<double>(kFiles - latencies.size());
        state.counters["p50_ms"] = percentile(latencies, 0.50);
        state.counters["p99_ms"] = percentile(latencies, 0.99);
        state.counters["max_ms"] = percentile(latencies, 1.0);
        // With a check interval of 500 ms, the bound would be 2 x 500 + 200 = 1200 ms.
        state.counters["bound_ms"] = stableWaitMs + 200;
        state.counters["within_bound"] = static_cast<double>(std::count_if(
            latencies.begin(), latencies.end(), [&](double ms) { return ms <= stableWaitMs + 200; }));
        if (!allArrived) {
            state.SkipWithError("not every file was moved in time");
        }
    }
}

BENCHMARK(BM_MonitorLatency)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace quillmarsh::bench
