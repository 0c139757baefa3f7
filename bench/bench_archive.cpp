// Zip archives: the compress step on a 200 MiB folder of mixed files against Debian's `zip -r`
// on the same folder, and the unzip step's in-memory road on the archive of that folder. The
// folder is made once per run in a temporary folder and removed at the end.
//
// Counters: "vs_zip_cli" is the compress time over the `zip -r` time of this run (BM_ZipCli runs
// first); "peak_rss_growth_MB" is the highest resident size during the timed runs minus the size
// before them (the kernel's high-water mark, reset first); "largest_entry_MB" is for comparison.
// The in-memory unzip road holds the whole archive while it extracts, so its growth includes
// "archive_MB".
#include "qt_application.h"

#include "services/actions/action_executor.h"
#include "services/actions/archive_helper.h"
#include "services/actions/delete_compress_handler_mixin.h"
#include "services/actions/unzip_handler_mixin.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>

namespace quillmarsh {
namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kLargeFileBytes = 16 * kMiB;
constexpr int kLargeFiles = 4;
constexpr qint64 kMediumFileBytes = 1 * kMiB;
constexpr int kMediumFiles = 40;
constexpr int kSmallFiles = 3000;
constexpr int kSubfolders = 30;
constexpr qint64 kTotalBytes = 200 * kMiB;

// Words for text that deflates about as well as ordinary documents (roughly 3:1).
const char *const kWords[] = {"invoice",  "report",  "quarterly", "the",  "of",     "and",    "total",
                              "customer", "order",   "shipping",  "date", "amount", "paid",   "due",
                              "account",  "balance", "summary",   "note", "page",   "figure", "table"};

QByteArray textBytes(std::mt19937 &random, qint64 size) {
    QByteArray out;
    out.reserve(size + 16);
    while (out.size() < size) {
        out += kWords[random() % std::size(kWords)];
        out += random() % 12 == 0 ? '\n' : ' ';
        if (random() % 40 == 0) {
            out += QByteArray::number(static_cast<qulonglong>(random() % 100000));
        }
    }
    out.truncate(size);
    return out;
}

QByteArray randomBytes(std::mt19937 &random, qint64 size) {
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        out[i] = static_cast<char>(random());
    }
    return out;
}

void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

// The folder "mixed" of about 200 MiB: a few large files, some medium ones and many small ones
// spread over subfolders, half of each kind text and half random bytes; and its zip archive.
struct MixedFolder {
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/quillmarsh-bench-XXXXXX")};
    QString folder = root.filePath(QStringLiteral("mixed"));
    QString archive = root.filePath(QStringLiteral("mixed.zip"));
    qint64 bytes = 0;
    qint64 archiveBytes = 0;

    MixedFolder() {
        std::mt19937 random(7);
        int file = 0;
        const auto add = [&](qint64 size) {
            const QString sub =
                folder + QStringLiteral("/part-%1").arg(file % kSubfolders, 2, 10, QChar(u'0'));
            QDir().mkpath(sub);
            const bool text = file % 2 == 0;
            writeFile(sub + QStringLiteral("/file-%1.%2").arg(file).arg(text ? "txt" : "bin"),
                      text ? textBytes(random, size) : randomBytes(random, size));
            bytes += size;
            ++file;
        };
        for (int i = 0; i < kLargeFiles; ++i) {
            add(kLargeFileBytes);
        }
        for (int i = 0; i < kMediumFiles; ++i) {
            add(kMediumFileBytes);
        }
        const qint64 smallBytes = (kTotalBytes - bytes) / kSmallFiles;
        for (int i = 0; i < kSmallFiles; ++i) {
            add(1 + static_cast<qint64>(random() % static_cast<unsigned>(2 * smallBytes)));
        }
        std::fprintf(stderr, "made %d files, %.1f MiB, in %s\n", file, double(bytes) / kMiB,
                     qPrintable(folder));
    }
};

MixedFolder &mixedFolder() {
    static MixedFolder instance;
    return instance;
}

qint64 statusKiB(const char *field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stoll(line.substr(line.find(':') + 1));
        }
    }
    return 0;
}

// Peak resident growth over a stretch of work: the kernel's high-water mark is reset first.
struct PeakRss {
    qint64 baselineKiB;

    PeakRss() {
        std::ofstream("/proc/self/clear_refs") << "5";
        baselineKiB = statusKiB("VmRSS:");
    }
    double growthMiB() const { return double(statusKiB("VmHWM:") - baselineKiB) / 1024.0; }
};

using Clock = std::chrono::steady_clock;
double zipCliSecondsPerRun = 0;

// The archive steps are measured on their own: every path is allowed.
QCoro::Task<bool> allowAnyPath(QString) {
    co_return true;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Rule benchRule() {
    Rule rule;
    rule.name = QStringLiteral("Archive");
    rule.uuid = QStringLiteral("rule-archive");
    return rule;
}

StepRequest stepRequest(const QString &path, ActionType type, const QString &params,
                        std::optional<QString> destination = {}) {
    ActionItem action;
    action.type = type;
    action.destination = std::move(destination);
    action.params = params;
    return StepRequest{path,
                       action,
                       decodeActionParams(action),
                       benchRule(),
                       [](const OperationLog &record) {
                           if (!record.success) {
                               qFatal("step failed: %s", qPrintable(record.errorMessage.value_or(QString())));
                           }
                       },
                       ExecutionContext::uiExecution(QStringLiteral("user-1"))};
}

// Runs a step to its end; a failure ends the program (QCoro::waitFor would wait forever).
template <typename T> void runStep(QCoro::Task<T> task) {
    const auto guarded = [](QCoro::Task<T> &step) -> QCoro::Task<void> {
        try {
            co_await step;
        } catch (const std::exception &error) {
            qFatal("step failed: %s", error.what());
        }
    };
    QCoro::waitFor(guarded(task));
}

void setSizeCounters(benchmark::State &state, const MixedFolder &mixed, const PeakRss &peak) {
    state.SetBytesProcessed(state.iterations() * mixed.bytes);
    state.counters["peak_rss_growth_MB"] = peak.growthMiB();
    state.counters["largest_entry_MB"] = double(kLargeFileBytes) / kMiB;
}

void BM_ZipCli(benchmark::State &state) {
    bench::application();
    MixedFolder &mixed = mixedFolder();
    const QString out = mixed.root.filePath(QStringLiteral("cli.zip"));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        QProcess zip;
        zip.setWorkingDirectory(mixed.root.path());
        zip.start(QStringLiteral("/usr/bin/zip"),
                  {QStringLiteral("-r"), QStringLiteral("-q"), out, QStringLiteral("mixed")});
        if (!zip.waitForFinished(-1) || zip.exitCode() != 0) {
            state.SkipWithError("zip -r failed (is the zip package installed?)");
            return;
        }
        seconds += secondsSince(start);
        state.PauseTiming();
        state.counters["archive_MB"] = double(QFileInfo(out).size()) / kMiB;
        QFile::remove(out);
        state.ResumeTiming();
    }
    zipCliSecondsPerRun = seconds / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * mixed.bytes);
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    state.counters["zip_peak_rss_MB"] = double(children.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ZipCli)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

void BM_CompressFolder(benchmark::State &state) {
    bench::application();
    MixedFolder &mixed = mixedFolder();
    ActionExecutor executor;
    DeleteCompressHandlerMixin handlers(executor, allowAnyPath);
    double seconds = 0;
    const PeakRss peak;
    for (auto _ : state) {
        const auto start = Clock::now();
        StepRequest request = stepRequest(mixed.folder, ActionType::compress, QStringLiteral("{}"));
        runStep(handlers.handleCompress(std::move(request)));
        seconds += secondsSince(start);
        state.PauseTiming();
        mixed.archiveBytes = QFileInfo(mixed.archive).size();
        state.counters["archive_MB"] = double(mixed.archiveBytes) / kMiB;
        QFile::remove(mixed.archive);
        executor.cleanUpFingerprints();
        state.ResumeTiming();
    }
    setSizeCounters(state, mixed, peak);
    if (zipCliSecondsPerRun > 0) {
        state.counters["vs_zip_cli"] = seconds / double(state.iterations()) / zipCliSecondsPerRun;
    }
}
BENCHMARK(BM_CompressFolder)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

void BM_UnzipInMemory(benchmark::State &state) {
    bench::application();
    MixedFolder &mixed = mixedFolder();
    {
        StepRequest request = stepRequest(mixed.folder, ActionType::compress, QStringLiteral("{}"));
        ActionExecutor executor;
        DeleteCompressHandlerMixin handlers(executor, allowAnyPath);
        runStep(handlers.handleCompress(std::move(request)));
    }
    const qint64 archiveBytes = QFileInfo(mixed.archive).size();
    UnzipHandlerMixin handlers(ArchiveHelper::instance(), allowAnyPath);
    const QString target = mixed.root.filePath(QStringLiteral("unzipped"));
    const PeakRss peak;
    for (auto _ : state) {
        StepRequest request = stepRequest(mixed.archive, ActionType::unzip,
                                          QStringLiteral(R"({"targetMode":"custom"})"), target);
        runStep(handlers.handleUnzip(std::move(request)));
        state.PauseTiming();
        if (!QFileInfo::exists(target + QStringLiteral("/mixed/mixed/part-00"))) {
            state.SkipWithError("nothing was extracted");
        }
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    setSizeCounters(state, mixed, peak);
    state.counters["archive_MB"] = double(archiveBytes) / kMiB;
    QFile::remove(mixed.archive);
}
BENCHMARK(BM_UnzipInMemory)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace quillmarsh
