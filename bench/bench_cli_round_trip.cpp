// A command-line round trip ("Quillmarsh launch" against a running window process: start,
// ping, answer, exit) beside the smallest Qt Core and Network client and the smallest loopback
// client of all, each started the same way.
#include "qt_application.h"
#include "ratio_report.h"
#include "window_process.h"

#include <benchmark/benchmark.h>

namespace {

using quillmarsh::bench::WindowProcess;

WindowProcess &window() {
    quillmarsh::bench::application();
    static WindowProcess process;
    return process;
}

void BM_CliRoundTrip(benchmark::State &state) {
    const WindowProcess &process = window();
    for (auto _ : state) {
        const QByteArray out =
            process.run(QStringLiteral(QUILLMARSH_HOST_EXE), {QStringLiteral("launch")});
        if (!out.contains("already_running")) {
            state.SkipWithError("the window process did not answer");
            break;
        }
    }
}
BENCHMARK(BM_CliRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

// A client program that pings the window process and prints its answer.
void pingWith(benchmark::State &state, const QString &client) {
    const WindowProcess &process = window();
    for (auto _ : state) {
        if (!process.run(client, {}).contains("ready")) {
            state.SkipWithError("the window process did not answer");
            break;
        }
    }
}

void BM_QtLoopbackClient(benchmark::State &state) {
    pingWith(state, QStringLiteral(QT_LOOPBACK_CLIENT));
}
BENCHMARK(BM_QtLoopbackClient)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareLoopbackClient(benchmark::State &state) {
    pingWith(state, QStringLiteral(BARE_LOOPBACK_CLIENT));
}
BENCHMARK(BM_BareLoopbackClient)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    return quillmarsh::bench::runWithRatios(argc, argv,
                                            {{"BM_CliRoundTrip", "BM_QtLoopbackClient", 1.5},
                                             {"BM_CliRoundTrip", "BM_BareLoopbackClient", 10.0}});
}
