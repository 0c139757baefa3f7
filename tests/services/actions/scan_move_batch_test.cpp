#include "services/actions/scan_move_batch.h"

#include "data/repositories/intent_repository.h"
#include "data/repositories/log_repository.h"
#include "data/store_fixture.h"
#include "platform/file_facts.h"
#include "services/actions/action_executor.h"
#include "support/await_task.h"
#include "support/held_store_lock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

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
    void gather(const QString &folder, const QStringList &names) {
        const QString path = own.folder.mkdir(folder);
        ASSERT_TRUE(batch.enterFolder(path));
        for (const QString &name : names) {
            const QString source = own.folder.write(folder + u'/' + name, "data");
            const std::optional<platform::FileFacts> facts = platform::readFileFacts(source);
            ASSERT_TRUE(facts);
            BatchedMove move{OperationLog{}, facts->device, facts->inode};
            move.record.uid = kUser;
            move.record.ruleName = QStringLiteral("r");
            move.record.sourcePath = source;
            move.record.targetPath = out + u'/' + name;
            ASSERT_TRUE(batch.add(std::move(move)));
        }
    }

    static void waitUntilMoved(const QString &target) {
        const QDeadlineTimer deadline(10000);
        while (!QFile::exists(target) && !deadline.hasExpired()) {
            QThread::msleep(5);
        }
        ASSERT_TRUE(QFile::exists(target));
    }

    // The batch hears of a journal or renames only once they are done.
    static void letTheBatchesBeDone() { QThread::msleep(300); }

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
    waitUntilMoved(out + QStringLiteral("/a2.pdf"));
    letTheBatchesBeDone();

    // A's records go with B's journal, which fails.
    gather(QStringLiteral("B"), {QStringLiteral("b1.pdf")});
    EXPECT_TRUE(run().settled.isEmpty());
    letTheBatchesBeDone();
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

// A journal waiting for the lock another program holds keeps the window answering, and a clear of
// the user's data that comes meanwhile awaits it and the records of its renames: none of the
// batches under way when it came leaves a record after it. The batch handed over while it waits
// keeps its record or loses it with the clear, as its journal ends before the clear or after.
TEST_F(ScanMoveBatchTest, AClearWhileAJournalWaitsForTheLockAwaitsItAndItsRecords) {
    test::HeldStoreLock held;
    gather(QStringLiteral("A"), {QStringLiteral("a1.pdf"), QStringLiteral("a2.pdf")});
    EXPECT_TRUE(run().handedBack.isEmpty());
    gather(QStringLiteral("B"), {QStringLiteral("b1.pdf")});
    EXPECT_TRUE(run().handedBack.isEmpty());
    std::optional<QCoro::Task<>> clearing;
    const QObject timers;
    QTimer::singleShot(200, &timers, [&] { clearing.emplace(own.db.clearUserData(kUser)); });
    QTimer::singleShot(600, &timers, [&held] { held.release(); });
    // The third awaits the first, whose journal waits for the lock.
    gather(QStringLiteral("C"), {QStringLiteral("c1.pdf")});
    EXPECT_TRUE(run().handedBack.isEmpty());
    EXPECT_TRUE(finish().handedBack.isEmpty());
    ASSERT_TRUE(clearing);
    test::awaitTask(std::move(*clearing));

    const QStringList recorded = recordedSources();
    EXPECT_TRUE(recorded.isEmpty() || recorded == QStringList{own.folder.file(QStringLiteral("C/c1.pdf"))})
        << recorded.join(u' ').toStdString();
    for (const QString &name : {QStringLiteral("a1.pdf"), QStringLiteral("a2.pdf"), QStringLiteral("b1.pdf"),
                                QStringLiteral("c1.pdf")}) {
        EXPECT_TRUE(QFile::exists(out + u'/' + name)) << name.toStdString();
    }
    EXPECT_TRUE(intents.openIntents().isEmpty());
}

} // namespace
} // namespace quillmarsh
