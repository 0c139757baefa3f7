// The engine's full scan against a hand-written listing-and-rename loop over the same folder, and
// the cost of one real-time event among 50 enabled rules, both over a real store.
#include "ratio_report.h"
#include "rule_engine_bench_support.h"

#include "data/repositories/batch_journal.h"
#include "data/repositories/log_repository.h"
#include "data/services/database_service.h"
#include "services/actions/action_executor.h"
#include "services/actions/move_handler_mixin.h"
#include "services/actions/scan_move_batch.h"
#include "services/engine/rule_engine.h"
#include "services/protection/watchdog_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace quillmarsh {
namespace {

using bench::fillFolder;
using bench::kFileCount;
using bench::kUser;
using bench::Engine;

void BM_FullScanMove(benchmark::State &state) {
    bench::fullScanMove(state);
}

// The same work by hand: list, test the extension, rename without replacing; afterMove runs
// after each rename that succeeded.
template <typename AfterMove> void scanAndRename(benchmark::State &state, const QTemporaryDir &root,
                                                 AfterMove afterMove) {
    const QString in = root.filePath(QStringLiteral("in"));
    const std::string docs = root.filePath(QStringLiteral("docs")).toStdString();
    const std::string images = root.filePath(QStringLiteral("images")).toStdString();
    int moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fillFolder(in);
        QDir(QString::fromStdString(docs)).removeRecursively();
        QDir(QString::fromStdString(images)).removeRecursively();
        state.ResumeTiming();
        moved = 0;
        ::mkdir(docs.c_str(), 0755);
        ::mkdir(images.c_str(), 0755);
        const std::string source = in.toStdString();
        DIR *dir = ::opendir(source.c_str());
        while (dirent *entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            const auto dot = name.rfind('.');
            if (entry->d_type != DT_REG || dot == std::string::npos) {
                continue;
            }
            const std::string ext = name.substr(dot + 1);
            const std::string *target = ext == "pdf" ? &docs : (ext == "jpg" || ext == "png") ? &images : nullptr;
            const std::string from = source + "/" + name;
            const std::string to = target ? *target + "/" + name : std::string();
            if (target && ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
                afterMove(from, to);
                ++moved;
            }
        }
        ::closedir(dir);
    }
    state.counters["moved"] = moved;
}

void BM_RawScanRename(benchmark::State &state) {
    QTemporaryDir root;
    scanAndRename(state, root, [](const std::string &, const std::string &) {});
}

// The record of the rule "docs" moving a file.
OperationLog docsMoveRecord(const std::string &from, const std::string &to) {
    OperationLog record;
    record.uid = kUser;
    record.ruleName = QStringLiteral("docs");
    record.ruleUuid = QStringLiteral("docs");
    record.sourcePath = QString::fromStdString(from);
    record.targetPath = QString::fromStdString(to);
    return record;
}

// What keeping one committed record per move costs by itself: the hand-written loop, each
// rename followed by its record through the log repository of a store like the engine's.
void BM_ScanMoveFloor(benchmark::State &state) {
    Engine e;
    LogRepository logs(e.db.store());
    scanAndRename(state, e.root, [&logs](const std::string &from, const std::string &to) {
        OperationLog record = docsMoveRecord(from, to);
        benchmark::DoNotOptimize(logs.addLog(record));
    });
}

// The floor of a scan that journals its moves in batches: the hand-written loop, its renames in
// batches of ScanMoveBatch::kMaxMoves, each batch's intents opened with the records of the batch
// before in one synced commit before the renames, and the last records after the loop, all on
// the loop's thread.
void BM_ScanMoveBatchedFloor(benchmark::State &state) {
    Engine e;
    BatchJournal journal(e.db.store());
    QList<FileIntent> opening;
    QList<OperationLog> settling;
    QList<OperationLog> renamed;
    const auto commit = [&] {
        journal.write(opening, settling, nullptr);
        settling = std::exchange(renamed, {});
        for (qsizetype i = 0; i < settling.size(); ++i) {
            settling[i].intentId = opening[i].id;
        }
        opening.clear();
    };
    scanAndRename(state, e.root, [&](const std::string &from, const std::string &to) {
        OperationLog record = docsMoveRecord(from, to);
        BatchedMove move{record, 0, 0};
        opening.append(ScanMoveBatch::intentOf(move));
        renamed.append(std::move(record));
        if (renamed.size() == ScanMoveBatch::kMaxMoves) {
            commit();
        }
    });
    commit();
    commit();
}

void BM_ProcessEvent(benchmark::State &state) {
    Engine e;
    const QString in = e.root.filePath(QStringLiteral("in"));
    QDir().mkpath(in);
    // 49 rules for other extensions come first; the 50th takes the file.
    for (int i = 0; i < 49; ++i) {
        e.saveRule(QStringLiteral("other-%1").arg(i), QStringLiteral("x%1").arg(i), in,
                   e.root.filePath(QStringLiteral("other")), i);
    }
    e.saveRule(QStringLiteral("docs"), QStringLiteral("pdf"), in, e.root.filePath(QStringLiteral("docs")), 49);
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = QStringLiteral("%1/e%2.pdf").arg(in).arg(n++);
        QFile(path).open(QIODevice::WriteOnly);
        state.ResumeTiming();
        QCoro::waitFor(e.engine->process(path, RuleTriggerType::onCreated, kUser));
    }
}

// The floor of one event: the file's status, the no-replace rename and one record through the
// log repository, for the same kind of file in the same kind of store.
void BM_ProcessEventFloor(benchmark::State &state) {
    Engine e;
    const QString in = e.root.filePath(QStringLiteral("in"));
    const QString docs = e.root.filePath(QStringLiteral("docs"));
    QDir().mkpath(in);
    QDir().mkpath(docs);
    LogRepository logs(e.db.store());
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = QStringLiteral("e%1.pdf").arg(n++);
        const QString path = in + u'/' + name;
        QFile(path).open(QIODevice::WriteOnly);
        state.ResumeTiming();
        const QByteArray source = QFile::encodeName(path);
        const QByteArray target = QFile::encodeName(docs + u'/' + name);
        struct statx status {};
        ::statx(AT_FDCWD, source.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &status);
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
            OperationLog record;
            record.uid = kUser;
            record.ruleName = QStringLiteral("docs");
            record.ruleUuid = QStringLiteral("docs");
            record.sourcePath = path;
            record.targetPath = docs + u'/' + name;
            benchmark::DoNotOptimize(logs.addLog(record));
        }
    }
}

BENCHMARK(BM_RawScanRename)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanMoveFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FullScanMove)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanMoveBatchedFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ProcessEventFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessEvent)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quillmarsh

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    return quillmarsh::bench::runWithRatios(argc, argv,
                                            {{"BM_FullScanMove", "BM_RawScanRename", 3.0},
                                             // The record each move must keep, against the same target.
                                             {"BM_ScanMoveFloor", "BM_RawScanRename", 4.0},
                                             {"BM_ScanMoveBatchedFloor", "BM_RawScanRename", 3.0},
                                             {"BM_ProcessEvent", "BM_ProcessEventFloor", 3.0}});
}
