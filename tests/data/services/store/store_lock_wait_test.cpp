// A write waiting for a lock another connection holds: on the event loop's thread the loop keeps
// running, the write goes through once the lock is let go, or fails naming the busy store.
#include "data/services/store/database_error.h"
#include "data/services/store/sqlite_transaction.h"
#include "data/store_fixture.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace quillmarsh {
namespace {

using test::makeRule;
using test::OpenStore;

// Another connection to the same file holding its write lock, as another program would.
struct LockedStore : OpenStore {
    std::unique_ptr<Store> holder = store().anotherConnection();

    LockedStore() { holder->connection().exec("BEGIN IMMEDIATE"); }
    void release() { holder->connection().exec("COMMIT"); }
    void put(const QString &uuid) {
        Rule rule = makeRule(uuid, QStringLiteral("u"));
        store().write([&] { store().rules().put(rule); });
    }
    qsizetype ruleCount() { return store().rules().select(SqlFilter()).size(); }
};

// Counts the event loop's turns while it lives.
struct LoopTicks {
    QTimer timer;
    int ticks = 0;

    LoopTicks() {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start(20);
    }
};

TEST(StoreLockWait, AWriteThatCannotGetTheLockFailsNamingTheBusyStoreWhileTheLoopRuns) {
    LockedStore s;
    const LoopTicks loop;
    QElapsedTimer waited;
    waited.start();
    try {
        s.put(QStringLiteral("r1"));
        FAIL() << "the write went through a held lock";
    } catch (const StoreBusyError &busy) {
        const QString message = busy.message();
        EXPECT_TRUE(message.contains(QStringLiteral("The store is busy"))) << message.toStdString();
        EXPECT_TRUE(message.contains(DatabaseService::databaseFilePath(s.dataFolder()))) << message.toStdString();
    }
    EXPECT_GE(waited.elapsed(), SqliteTransaction::kEventLoopLockWait.count());
    // The loop ran all along; a blocking wait would have let no timer through.
    EXPECT_GT(loop.ticks, 10);
    s.release();
    EXPECT_EQ(s.ruleCount(), 0);
}

TEST(StoreLockWait, AWriteGoesThroughOnceTheLockIsLetGo) {
    LockedStore s;
    const QObject releasing;
    QTimer::singleShot(300, &releasing, [&s] { s.release(); });
    s.put(QStringLiteral("r1"));
    EXPECT_EQ(s.ruleCount(), 1);
}

TEST(StoreLockWait, OffTheLoopsThreadTheWriteWaitsForTheLockThroughTheBusyTimeout) {
    LockedStore s;
    std::unique_ptr<Store> worker = s.store().anotherConnection();
    std::exception_ptr failure;
    std::thread writing([&] {
        try {
            Rule rule = makeRule(QStringLiteral("r1"), QStringLiteral("u"));
            worker->write([&] { worker->rules().put(rule); });
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // Well past one short try, well inside the busy timeout.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    s.release();
    writing.join();
    EXPECT_FALSE(failure);
    EXPECT_EQ(s.ruleCount(), 1);
}

} // namespace
} // namespace quillmarsh
