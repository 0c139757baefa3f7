// A storm: 50,000 files created in a watched folder without a pause, more events than the kernel
// queues, so the monitor must rescan after the overflow. Every file must end up moved by the rule.

#include "monitor_bench_support.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

namespace quillmarsh::bench {
namespace {

constexpr int kFiles = 50000;
constexpr int kTimeoutMs = 300000;

int countFiles(const QString &folder) {
    return static_cast<int>(QDir(folder).entryList(QDir::Files | QDir::Hidden).size());
}

void BM_MonitorStorm(benchmark::State &state) {
    for (auto _ : state) {
        MonitorBench bench(1);
        const QString inbox = bench.folders().first();
        QElapsedTimer clock;
        clock.start();
        // Created without returning to the event loop, so nothing is read while the queue fills.
        for (int i = 0; i < kFiles; ++i) {
            QFile file(inbox + QStringLiteral("/storm%1.txt").arg(i));
            if (file.open(QIODevice::WriteOnly)) {
                file.write("x");
            }
        }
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
        state.counters["created_ms"] = createdMs;
        state.counters["all_moved_ms"] = static_cast<double>(clock.elapsed());
        state.counters["moved"] = moved;
        state.counters["missed"] = kFiles - moved;
        state.counters["left_in_inbox"] = countFiles(inbox);
        if (!allMoved) {
            state.SkipWithError("files were missed");
        }
    }
}

BENCHMARK(BM_MonitorStorm)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace quillmarsh::bench
