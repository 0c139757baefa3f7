// Idle cost: 10 watched folders and nothing happening for a minute (QUILLMARSH_IDLE_SECONDS sets
// another length): processor time used and resident memory before and after.

#include "monitor_bench_support.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace quillmarsh::bench {
namespace {

// Samples processor time and resident memory around a stretch in which the event loop runs but no
// file is touched, then reports the differences as counters. Start-up work is kept out by a
// one-second run of the loop before the first sample.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A line such as "VmRSS:   20480 kB" loses its six-character label, is trimmed and split at the
// space, giving 20480. An unreadable file or absent line gives 0.
double residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble();
        }
    }
    return 0;
}

void BM_MonitorIdle(benchmark::State &state) {
    // Unset, non-numeric, zero and negative values all fall back to 60.
    const int idleSeconds = qEnvironmentVariableIntValue("QUILLMARSH_IDLE_SECONDS") > 0
                                ? qEnvironmentVariableIntValue("QUILLMARSH_IDLE_SECONDS")
                                : 60;
    for (auto _ : state) {
        MonitorBench bench(10);
        // Let start-up settle before measuring.
        runLoopUntil([] { return false; }, 1000);
        const double rssBefore = residentKiB();
        // Read after the memory sample, so parsing the status file is not charged to the idle
        // period.
        const double cpuBefore = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        runLoopUntil([] { return false; }, idleSeconds * 1000, 1000);
        const double wallSeconds = static_cast<double>(wall.elapsed()) / 1000.0;
        state.counters["watched"] = bench.monitor().watchedFolders().size();
        // 0.3 s of processor time over 60 s gives 0.5; 100 would be one core fully busy.
        state.counters["cpu_percent"] = 100.0 * (cpuSeconds() - cpuBefore) / wallSeconds;
        state.counters["rss_before_KiB"] = rssBefore;
        state.counters["rss_growth_KiB"] = residentKiB() - rssBefore;
    }
}

BENCHMARK(BM_MonitorIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace quillmarsh::bench
