// A command-line round trip ("Quillmarsh launch" against a running window process: start,
// ping, answer, exit) beside the smallest loopback client started the same way.
#include "qt_application.h"
#include "ratio_report.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <memory>

namespace {

// One window process for the whole program, in a data folder of its own.
class WindowProcess {
public:
    WindowProcess() {
        ::setenv("LOCALAPPDATA", QDir(folder_.path()).filePath("localappdata").toUtf8().constData(), 1);
        ::setenv("HOME", folder_.path().toUtf8().constData(), 1);
        // Its lines are not read here: a full pipe would stall it.
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(QStringLiteral(QUILLMARSH_HOST_EXE), {});
        process_.waitForStarted();
        for (int i = 0; i < 300 && !answers(); ++i) {
            QProcess::execute(QStringLiteral("sleep"), {QStringLiteral("0.1")});
        }
    }
    ~WindowProcess() {
        ::kill(pid_t(process_.processId()), SIGTERM);
        process_.waitForFinished(10000);
    }
    static bool answers() { return run(QStringLiteral(BARE_LOOPBACK_CLIENT), {}).contains("ready"); }

    static QByteArray run(const QString &program, const QStringList &arguments) {
        QProcess child;
        child.start(program, arguments);
        child.waitForFinished(30000);
        return child.readAllStandardOutput();
    }

private:
    QTemporaryDir folder_;
    QProcess process_;
};

WindowProcess &window() {
    quillmarsh::bench::application();
    static WindowProcess process;
    return process;
}

void BM_CliRoundTrip(benchmark::State &state) {
    window();
    for (auto _ : state) {
        const QByteArray out =
            WindowProcess::run(QStringLiteral(QUILLMARSH_HOST_EXE), {QStringLiteral("launch")});
        if (!out.contains("already_running")) {
            state.SkipWithError("the window process did not answer");
            break;
        }
    }
}
BENCHMARK(BM_CliRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareLoopbackClient(benchmark::State &state) {
    window();
    for (auto _ : state) {
        if (!WindowProcess::answers()) {
            state.SkipWithError("the window process did not answer");
            break;
        }
    }
}
BENCHMARK(BM_BareLoopbackClient)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    return quillmarsh::bench::runWithRatios(argc, argv, {{"BM_CliRoundTrip", "BM_BareLoopbackClient", 10.0}});
}
