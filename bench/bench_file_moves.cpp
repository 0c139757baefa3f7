// Same-volume moves: 10,000 files moved by the move step into a sibling folder, each with its
// intent and run-log record stored in a real database as the program runs it, against the same
// moves as bare no-replace renames.
#include "protected_data.h"
#include "qt_application.h"
#include "ratio_report.h"

#include "data/repositories/log_repository.h"
#include "services/actions/action_executor.h"
#include "services/actions/move_handler_mixin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>

namespace quillmarsh {
namespace {

constexpr int kFiles = 10000;

QCoro::Task<bool> allowEverything(QString) {
    co_return true;
}

// A fresh "in" folder of kFiles small files and an empty sibling "out" folder.
struct MoveFolders {
    QTemporaryDir root;
    QStringList files;

    MoveFolders() {
        QDir(root.path()).mkdir(QStringLiteral("in"));
        QDir(root.path()).mkdir(QStringLiteral("out"));
        for (int i = 0; i < kFiles; ++i) {
            const QString path = root.filePath(QStringLiteral("in/file-%1.pdf").arg(i));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1) {
                qFatal("cannot write %s", qPrintable(path));
            }
            files << path;
        }
    }
    QString out() const { return root.filePath(QStringLiteral("out")); }
};

QCoro::Task<void> moveAll(MoveHandlerMixin &handler, const QStringList &files, ActionItem action, Rule rule,
                          LogCallback log) {
    for (const QString &file : files) {
        StepRequest request{file, action, decodeActionParams(action),
                            rule, log,    ExecutionContext::uiExecution(bench::kUser)};
        co_await handler.handleMove(std::move(request), false);
    }
}

void BM_MoveSameVolume(benchmark::State &state) {
    bench::application();
    bench::ProtectedData data;
    LogRepository logs(data.db.store());
    ActionExecutor executor;
    // The program's own move, with the stamp of the protection check as the composition root gives
    // it; the check itself answers at once here (the engine's benchmarks run it against the rules).
    MoveHandlerMixin handler(executor, &allowEverything, MoveHandlerMixin::CopyFunction(), data.intents.get(),
                             data.protection().stamp);
    Rule rule;
    rule.name = QStringLiteral("Sort downloads");
    rule.uuid = QStringLiteral("rule-1");
    const LogCallback log = [&logs](const OperationLog &record) {
        OperationLog stored = record;
        logs.addLog(stored);
    };
    for (auto _ : state) {
        state.PauseTiming();
        auto folders = std::make_unique<MoveFolders>();
        ActionItem action;
        action.type = ActionType::moveFile;
        action.destination = folders->out();
        state.ResumeTiming();
        QCoro::waitFor(moveAll(handler, folders->files, action, rule, log));
        state.PauseTiming();
        folders.reset();
        executor.cleanUpFingerprints();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_RawRename(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto folders = std::make_unique<MoveFolders>();
        QList<QByteArray> targets;
        QList<QByteArray> sources;
        for (const QString &file : folders->files) {
            sources << QFile::encodeName(file);
            targets << QFile::encodeName(folders->out() + u'/' + file.section(u'/', -1));
        }
        state.ResumeTiming();
        for (qsizetype i = 0; i < sources.size(); ++i) {
            benchmark::DoNotOptimize(::renameat2(AT_FDCWD, sources[i].constData(), AT_FDCWD,
                                                 targets[i].constData(), RENAME_NOREPLACE));
        }
        state.PauseTiming();
        folders.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
// What keeping one committed record per move costs by itself: each bare rename followed by its
// record through the log repository.
void BM_RenameWithRecord(benchmark::State &state) {
    bench::ProtectedData data;
    LogRepository logs(data.db.store());
    for (auto _ : state) {
        state.PauseTiming();
        auto folders = std::make_unique<MoveFolders>();
        state.ResumeTiming();
        for (const QString &file : folders->files) {
            const QString target = folders->out() + u'/' + file.section(u'/', -1);
            if (::renameat2(AT_FDCWD, QFile::encodeName(file).constData(), AT_FDCWD,
                            QFile::encodeName(target).constData(), RENAME_NOREPLACE) == 0) {
                OperationLog record;
                record.uid = bench::kUser;
                record.ruleName = QStringLiteral("Sort downloads");
                record.ruleUuid = QStringLiteral("rule-1");
                record.sourcePath = file;
                record.targetPath = target;
                benchmark::DoNotOptimize(logs.addLog(record));
            }
        }
        state.PauseTiming();
        folders.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
// A round that keeps records takes most of a second and varies with when the store's log starts
// over: several rounds each, so that one slow round does not decide a ratio.
constexpr double kSecondsEach = 3;
BENCHMARK(BM_RawRename)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenameWithRecord)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(kSecondsEach);
BENCHMARK(BM_MoveSameVolume)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(kSecondsEach);

} // namespace
} // namespace quillmarsh

int main(int argc, char **argv) {
    return quillmarsh::bench::runWithRatios(argc, argv,
                                            {{"BM_MoveSameVolume", "BM_RawRename", 4.0},
                                             // The record each move must keep, against the same target.
                                             {"BM_RenameWithRecord", "BM_RawRename", 4.0},
                                             // A single move's own work above its one committed record.
                                             {"BM_MoveSameVolume", "BM_RenameWithRecord", 1.3}});
}
