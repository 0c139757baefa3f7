// The group editor's scan of a dropped folder (10,000 files in 100 subfolders, 12 extensions),
// beside the rule engine's folder listing alone over the same tree. The scan runs off the event
// loop: a 1 ms timer on the loop keeps firing meanwhile (counter "loop_ticks").
#include "ratio_report.h"

#include "presentation/file_type_group_editor/file_type_group_drawer_state.h"
#include "services/engine/rule_file_listing.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quillmarsh;

namespace {

std::unique_ptr<QTemporaryDir> tree;

void makeTree(const QString &root) {
    const char *extensions[] = {".pdf", ".jpg", ".png", ".txt", ".docx", ".xlsx",
                                ".mp3", ".mp4", ".zip", ".csv", ".json", ".md"};
    for (int folder = 0; folder < 100; ++folder) {
        const QString dir = root + QStringLiteral("/sub%1").arg(folder);
        QDir().mkpath(dir);
        for (int file = 0; file < 100; ++file) {
            QFile out(dir + QStringLiteral("/f%1%2").arg(file).arg(QLatin1String(extensions[(folder + file) % 12])));
            if (!out.open(QIODevice::WriteOnly)) {
                qFatal("cannot write the benchmark tree");
            }
        }
    }
}

// Runs the task on the event loop while a 1 ms timer counts its ticks.
template <typename T> int runWithTicks(QCoro::Task<T> task) {
    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    QCoro::waitFor(std::move(task));
    return ticks;
}

void BM_GroupEditorScan(benchmark::State &state) {
    int ticks = 0;
    for (auto _ : state) {
        FileTypeGroupDrawerState editor;
        ticks += runWithTicks(editor.handleDroppedPaths({tree->path()}));
        if (editor.pickerRows().size() != 12) {
            state.SkipWithError("the scan did not find the 12 extensions");
        }
    }
    state.counters["loop_ticks"] = benchmark::Counter(ticks, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GroupEditorScan)->Unit(benchmark::kMillisecond);

// Under the same ticking timer as the scan, so that both wait on the loop alike.
QCoro::Task<qsizetype> listOnly() {
    const QStringList files = co_await listRuleFiles(tree->path(), true);
    co_return files.size();
}

void BM_GroupEditorListingOnly(benchmark::State &state) {
    for (auto _ : state) {
        runWithTicks(listOnly());
    }
}
BENCHMARK(BM_GroupEditorListingOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    tree = std::make_unique<QTemporaryDir>();
    makeTree(tree->path());
    const int exitCode = quillmarsh::bench::runWithRatios(
        argc, argv, {{"BM_GroupEditorScan", "BM_GroupEditorListingOnly", 1.3}});
    tree.reset();
    return exitCode;
}
