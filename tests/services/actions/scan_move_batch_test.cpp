#include "services/actions/scan_move_batch.h"

#include "data/repositories/intent_repository.h"
#include "data/repositories/log_repository.h"
#include "data/services/store/write_gate.h"
#include "data/store_fixture.h"
#include "platform/file_facts.h"
#include "platform/path_rules.h"
#include "services/actions/action_executor.h"
#include "support/await_task.h"
#include "support/writing_on_another_thread.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <thread>

namespace quillmarsh {
namespace {

const QString kUser = QStringLiteral("u1");

class ScanMoveBatchTest : public ::testing::Test {
protected:
    test::OpenStore own;
    ActionExecutor executor;
    IntentRepository intents{own.store()};
    ScanMoveBatch batch{executor, intents};
    QString out = own.folder.mkdir(QStringLiteral("Out"));

    // Gathers a move of each named file of the folder (made now) into Out.
    void gather(const QString &folder, const QStringList &names) { gather(batch, folder, names); }
    void gather(ScanMoveBatch &into, const QString &folder, const QStringList &names) {
        const QString path = own.folder.mkdir(folder);
        ASSERT_TRUE(into.enterFolder(path));
        for (const QString &name : names) {
            const QString source = own.folder.write(folder + u'/' + name, "data");
            const std::optional<platform::FileFacts> facts = platform::readFileFacts(source);
            ASSERT_TRUE(facts);
            BatchedMove move{OperationLog{}, facts->device, facts->inode};
            move.record.uid = kUser;
            move.record.ruleName = QStringLiteral("r");
            move.record.sourcePath = source;
            move.record.targetPath = out + u'/' + name;
            ASSERT_TRUE(into.add(std::move(move)));
        }
    }

    // The batch hears of a journal or its renames only once they are done: waits until they are,
    // without running the event loop, whose collecting timer would hand the records waiting to a
    // journal of their own.
    void waitUntilTheBatchesAreDone() {
        const QDeadlineTimer deadline(30000);
        while (batch.isUnderWay() && !deadline.hasExpired()) {
            QThread::msleep(1);
        }
        ASSERT_FALSE(batch.isUnderWay());
    }

    ScanMoveBatch::Run run() { return test::awaitTask(batch.run()); }
    ScanMoveBatch::Run finish() { return test::awaitTask(batch.finish()); }

    QStringList recordedSources() {
        QStringList sources;
        for (const OperationLog &record : own.store().operationLogs().select()) {
            sources << record.sourcePath;
        }
        sources.sort();
        return sources;
    }
};

// A journal that cannot be written hands its batch back and leaves the records it carried to a
// later journal; those are stored again under ids of their own, so a record another writer
// stored meanwhile (a handed-back file's own road) is not replaced by them.
TEST_F(ScanMoveBatchTest, RecordsOfAFailedJournalAreStoredLaterBesideWhatWasWrittenMeanwhile) {
    own.store().connection().exec(R"(CREATE TRIGGER "refuse_b" BEFORE INSERT ON "FileIntent"
                                     WHEN NEW."sourcePath" LIKE '%/B/%' BEGIN SELECT RAISE(ABORT, 'refused'); END)");
    gather(QStringLiteral("A"), {QStringLiteral("a1.pdf"), QStringLiteral("a2.pdf")});
    EXPECT_TRUE(run().handedBack.isEmpty());
    waitUntilTheBatchesAreDone();

    // A's records go with B's journal, which fails; it first waits a while for another thread's
    // transaction, so it is done well after its run.
    const std::unique_ptr<Store> other = own.store().anotherConnection();
    std::thread writing = test::writingOnAnotherThread(*other, std::chrono::milliseconds(500));
    gather(QStringLiteral("B"), {QStringLiteral("b1.pdf")});
    EXPECT_TRUE(run().settled.isEmpty());
    waitUntilTheBatchesAreDone();
    writing.join();
    OperationLog meanwhile;
    meanwhile.uid = kUser;
    meanwhile.sourcePath = QStringLiteral("/elsewhere/own-road.pdf");
    const int64_t meanwhileId = LogRepository(own.store()).addLog(meanwhile);

    gather(QStringLiteral("C"), {QStringLiteral("c1.pdf")});
    ScanMoveBatch::Run third = run();
    EXPECT_EQ(third.handedBack, QStringList{own.folder.file(QStringLiteral("B/b1.pdf"))});
    const ScanMoveBatch::Run last = finish();
    third.settled.append(last.settled);

    EXPECT_EQ(third.settled.size(), 3);
    EXPECT_TRUE(QFile::exists(own.folder.file(QStringLiteral("B/b1.pdf"))));
    QStringList expected{
        QStringLiteral("/elsewhere/own-road.pdf"), own.folder.file(QStringLiteral("A/a1.pdf")),
        own.folder.file(QStringLiteral("A/a2.pdf")), own.folder.file(QStringLiteral("C/c1.pdf"))};
    expected.sort();
    EXPECT_EQ(recordedSources(), expected);
    EXPECT_EQ(own.store().operationLogs().get(meanwhileId)->sourcePath, meanwhile.sourcePath);
    EXPECT_TRUE(intents.openIntents().isEmpty());
}

// A batch renamed while the scan is busy with files of another kind gets its loop-fuse marks and
// its records without waiting for a later batch or the scan's end: the timer finds it done.
TEST_F(ScanMoveBatchTest, ARenamedBatchIsMarkedAndRecordedBeforeAnyLaterBatch) {
    gather(QStringLiteral("A"), {QStringLiteral("a1.pdf"), QStringLiteral("a2.pdf")});
    EXPECT_TRUE(run().handedBack.isEmpty());
    const QStringList sources{own.folder.file(QStringLiteral("A/a1.pdf")), own.folder.file(QStringLiteral("A/a2.pdf"))};

    EXPECT_TRUE(test::eventsUntil([&] { return recordedSources() == sources; })) << recordedSources().join(u' ').toStdString();
    for (const QString &name : {QStringLiteral("a1.pdf"), QStringLiteral("a2.pdf")}) {
        EXPECT_TRUE(executor.loopFuse().wouldTrip(out + u'/' + name)) << name.toStdString();
    }
    // The scan hears of them as its next files come.
    QList<ScanMoveBatch::Settled> heard;
    EXPECT_TRUE(test::eventsUntil([&] {
        heard.append(batch.collect().settled);
        return heard.size() == 2;
    }));
    EXPECT_TRUE(finish().settled.isEmpty());
    EXPECT_TRUE(intents.openIntents().isEmpty());
}

// A clear of the user's data (a sign-out that removes it) waits for the batches under way and
// their records: none is stored after it.
TEST_F(ScanMoveBatchTest, AClearOfTheUsersDataLeavesNoRecordOfABatchUnderWay) {
    gather(QStringLiteral("A"), {QStringLiteral("a1.pdf"), QStringLiteral("a2.pdf")});
    EXPECT_TRUE(run().handedBack.isEmpty());
    test::awaitTask(own.db.clearUserData(kUser));

    EXPECT_EQ(finish().settled.size(), 2);
    EXPECT_TRUE(recordedSources().isEmpty()) << recordedSources().join(u' ').toStdString();
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/a1.pdf")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/a2.pdf")));
    EXPECT_TRUE(intents.openIntents().isEmpty());
}

// A clear of the user's data (a sign-out that removes it) that comes while a batch's end awaits its
// journal, which waits for the store's write lock, awaits that journal and the records of its
// renames: none is stored after the clear. The journal is held at the write gate by a turn of this
// thread until the clear has begun its wait; within that turn the clear's own write would go first.
TEST_F(ScanMoveBatchTest, AClearWhileAJournalWaitsForTheLockAwaitsItAndItsRecords) {
    std::optional<WriteTurn> turn(test::awaitTask(own.store().awaitWriteTurn()));
    gather(QStringLiteral("A"), {QStringLiteral("a1.pdf"), QStringLiteral("a2.pdf")});
    EXPECT_TRUE(run().handedBack.isEmpty());
    QCoro::Task<ScanMoveBatch::Run> finishing = batch.finish();
    QCoro::Task<> clearing = own.db.clearUserData(kUser);
    EXPECT_FALSE(clearing.isReady());
    turn.reset();
    EXPECT_EQ(test::awaitTask(std::move(finishing)).settled.size(), 2);
    test::awaitTask(std::move(clearing));

    EXPECT_TRUE(recordedSources().isEmpty()) << recordedSources().join(u' ').toStdString();
    for (const QString &name : {QStringLiteral("a1.pdf"), QStringLiteral("a2.pdf")}) {
        EXPECT_TRUE(QFile::exists(out + u'/' + name)) << name.toStdString();
    }
    EXPECT_TRUE(intents.openIntents().isEmpty());
}

// Three batches of a scan with a clear of the user's data and an end at random points (seeded, so
// a failing run can be played again): a batch that goes, its end awaited or not, first lets its
// journals end and then its renames, so no journal hands its renames to a thread already gone
// (the sanitizers' build reports that); every file is in one place.
TEST_F(ScanMoveBatchTest, BatchesEndedAndClearedAtRandomPointsLeaveNoJournalRunning) {
    constexpr int kRuns = 50;
    constexpr int kBatches = 3;
    std::mt19937 random(67004);
    // Before each batch's run, or before the end.
    std::uniform_int_distribution<int> point(0, kBatches);
    for (int run = 0; run < kRuns; ++run) {
        const int clearAt = point(random);
        const int endAt = point(random);
        const bool awaitsItsEnd = random() % 2 == 0;
        auto scan = std::make_unique<ScanMoveBatch>(executor, intents);
        std::optional<QCoro::Task<>> clearing;
        QStringList sources;
        for (int b = 0; b < kBatches && b < endAt; ++b) {
            if (b == clearAt) {
                clearing.emplace(own.db.clearUserData(kUser));
            }
            const QString folder = QStringLiteral("run%1-%2").arg(run).arg(b);
            const QStringList names{folder + QStringLiteral("-1.pdf"), folder + QStringLiteral("-2.pdf")};
            gather(*scan, folder, names);
            for (const QString &name : names) {
                sources << own.folder.file(folder + u'/' + name);
            }
            test::awaitTask(scan->run());
        }
        if (!clearing) {
            clearing.emplace(own.db.clearUserData(kUser));
        }
        if (awaitsItsEnd) {
            test::awaitTask(scan->finish());
        }
        scan.reset();
        test::awaitTask(std::move(*clearing));

        const std::string stage = QStringLiteral("run %1: clear at %2, end at %3%4")
                                      .arg(run)
                                      .arg(clearAt)
                                      .arg(endAt)
                                      .arg(awaitsItsEnd ? QStringLiteral(" awaited") : QString())
                                      .toStdString();
        for (const QString &source : std::as_const(sources)) {
            const QString target = out + u'/' + path_rules::baseName(source);
            EXPECT_NE(QFile::exists(source), QFile::exists(target)) << source.toStdString() << ' ' << stage;
        }
    }
}

} // namespace
} // namespace quillmarsh
