// The store's write-ahead log keeps near the mark its checkpoint worker keeps, whoever writes it
// flat out and however loaded the machine is, and its file is cut back once it starts over.
#include "data/services/store/store.h"
#include "data/services/store/wal_catch_up.h"
#include "data/services/store/wal_checkpointer.h"
#include "support/busy_load.h"
#include "support/test_environment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace quillmarsh {
namespace {

// Each time the log starts over, SQLite adds one to the first salt of its header (bytes 16 to 19).
quint32 logRestartCount(const QString &logPath) {
    QFile wal(logPath);
    if (!wal.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray header = wal.read(20);
    return header.size() < 20 ? 0 : qFromBigEndian<quint32>(header.constData() + 16);
}

// The log file as the writer leaves it after each of its commits: it grows only by commits, so
// its largest size after any commit is its peak.
class LogWatch {
public:
    explicit LogWatch(const QString &storePath)
        : logPath_(storePath + QStringLiteral("-wal")), restartCount_(logRestartCount(logPath_)) {}

    // The worker starts the log over, and then cuts its file back, at any time between two
    // commits: the log's size after restarting is read at the commit after the one that saw the
    // restart, which waited for the worker's commit to end.
    void afterCommit(qint64 tookMs) {
        const qint64 size = QFileInfo(logPath_).size();
        const quint32 count = logRestartCount(logPath_);
        peak_ = std::max(peak_, size);
        largestGrowth_ = std::max(largestGrowth_, size - previousSize_);
        previousSize_ = size;
        longestMs_ = std::max(longestMs_, tookMs);
        if (cutBackByNow_) {
            largestAfterRestart_ = std::max(largestAfterRestart_, size);
        }
        cutBackByNow_ = count != restartCount_;
        if (cutBackByNow_) {
            restartCount_ = count;
            ++restarts_;
        }
    }

    qint64 sizeNow() const { return QFileInfo(logPath_).size(); }
    qint64 peak() const { return peak_; }
    qint64 largestAfterRestart() const { return largestAfterRestart_; }
    qint64 longestMs() const { return longestMs_; }
    // The most one commit added to the file.
    qint64 largestGrowth() const { return largestGrowth_; }
    int restarts() const { return restarts_; }

private:
    QString logPath_;
    quint32 restartCount_;
    qint64 peak_ = 0;
    qint64 largestAfterRestart_ = 0;
    qint64 longestMs_ = 0;
    qint64 previousSize_ = 0;
    qint64 largestGrowth_ = 0;
    int restarts_ = 0;
    bool cutBackByNow_ = false;
};

struct Writer {
    const char *name;
    bool onTheLoopsThread;
    int recordsPerTransaction;
    int transactions;
};

void writeFlatOut(Store &store, const Writer &writer, LogWatch &watch) {
    OperationLog record;
    record.uid = QStringLiteral("user-1");
    record.ruleName = QStringLiteral("Sort the downloads");
    record.ruleUuid = QStringLiteral("6f1c2d7e-0b1a-4c55-9e0f-2a7d3c9b8e11");
    record.message = QStringLiteral("Moved to the folder of its kind");
    int written = 0;
    for (int t = 0; t < writer.transactions; ++t) {
        QElapsedTimer took;
        took.start();
        store.write([&] {
            for (int r = 0; r < writer.recordsPerTransaction; ++r, ++written) {
                record.id = kAutoAssignId;
                record.sourcePath = QStringLiteral("/home/user/Downloads/file %1.pdf").arg(written);
                record.targetPath = QStringLiteral("/home/user/Documents/PDF/file %1.pdf").arg(written);
                store.operationLogs().put(record);
            }
        });
        watch.afterCommit(took.elapsed());
    }
}

int64_t pageSize(Store &store) {
    SqliteStatement pageSize = store.connection().prepare("PRAGMA page_size");
    pageSize.step();
    return pageSize.columnInt64(0);
}

// Each writer flat out beside eight busy processes at the writers' own priority: once the log has
// passed the mark where the worker takes its turn (kFarAheadPages), the writers wait for it to start
// the log over, so the log never holds much more than that many frames. The bound leaves half a
// checkpoint mark (kPages / 2 frames) for the commit that passes the mark (here at most 500 records,
// about a hundred frames) and the worker's own one-page commit, however late the worker runs. Once
// started over, the file is cut back to the size the log is let keep (WalCheckpointer).
TEST(StoreLogBound, EveryWriterFlatOutOnALoadedMachineKeepsTheLogNearTheMark) {
    const Writer writers[] = {
        {"one record a transaction, on the loop's thread", true, 1, 10000},
        {"500 records a transaction, on the loop's thread", true, 500, 200},
        {"one record a transaction, on a thread of its own", false, 1, 10000},
        {"500 records a transaction, on a thread of its own", false, 500, 200},
    };
    for (const Writer &writer : writers) {
        SCOPED_TRACE(writer.name);
        test::TempFolder folder;
        const QString path = folder.file(QStringLiteral("log.sqlite"));
        Store store(path);
        const int64_t frameBytes = pageSize(store) + 24;
        const int64_t logHeaderBytes = 32;
        const int64_t bound = (WalCatchUp::kFarAheadPages + WalCheckpointer::kPages / 2) * frameBytes + logHeaderBytes;
        const int64_t keptSize = WalCheckpointer::kKeptLogPages * frameBytes + logHeaderBytes;
        LogWatch watch(path);
        {
            const test::BusyLoad load(8, 0);
            if (writer.onTheLoopsThread) {
                writeFlatOut(store, writer, watch);
            } else {
                std::thread([&] {
                    const std::unique_ptr<Store> own = store.anotherConnection();
                    writeFlatOut(*own, writer, watch);
                }).join();
            }
        }
        std::printf("[ measured ] %s: log peak %.1f MiB, longest transaction %lld ms, %d restarts, "
                    "largest commit %lld frames\n",
                    writer.name, watch.peak() / 1048576.0, static_cast<long long>(watch.longestMs()), watch.restarts(),
                    static_cast<long long>(watch.largestGrowth() / frameBytes));
        EXPECT_GT(watch.restarts(), 1);
        EXPECT_LE(watch.peak(), bound);
        EXPECT_LE(watch.sizeNow(), bound);
        EXPECT_LE(watch.largestAfterRestart(), keptSize);
    }
}

} // namespace
} // namespace quillmarsh
