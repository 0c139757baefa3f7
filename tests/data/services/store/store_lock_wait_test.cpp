// A write meeting a lock: no event of the loop's thread runs inside a store call; a coroutine
// awaits the lock with the loop running; a transaction of another thread of this process is
// waited for, a lock of another program is not.
#include "data/services/store/database_error.h"
#include "data/services/store/sqlite_transaction.h"
#include "data/store_fixture.h"
#include "support/await_task.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace quillmarsh {
namespace {

using namespace std::chrono_literals;
using test::makeRule;
using test::OpenStore;

// Another connection to the same file holding its write lock, as another program would: it takes
// the lock past the gate of this process.
struct LockedStore : OpenStore {
    std::unique_ptr<Store> holder = store().anotherConnection();

    LockedStore() { holder->connection().exec("BEGIN IMMEDIATE"); }
    void release() { holder->connection().exec("COMMIT"); }
    qsizetype ruleCount() { return store().rules().select(SqlFilter()).size(); }
};

void putRule(Store &store, const QString &uuid) {
    Rule rule = makeRule(uuid, QStringLiteral("u"));
    store.write([&] { store.rules().put(rule); });
}

QCoro::Task<> putRuleAwaited(Store &store, QString uuid) {
    Rule rule = makeRule(uuid, QStringLiteral("u"));
    co_await store.awaitedWrite([&] { store.rules().put(rule); });
}

void expectNamesTheBusyStore(const StoreBusyError &busy, const OpenStore &s) {
    const QString message = busy.message();
    EXPECT_TRUE(message.contains(QStringLiteral("The store is busy"))) << message.toStdString();
    EXPECT_TRUE(message.contains(DatabaseService::databaseFilePath(s.dataFolder()))) << message.toStdString();
}

// Counts the event loop's turns while it lives.
struct LoopTicks {
    QTimer timer;
    int ticks = 0;

    LoopTicks() {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start(20);
    }
};

TEST(StoreLockWait, AWriteOnTheLoopsThreadFailsAtOnceAndRunsNoEventOfTheLoop) {
    LockedStore s;
    bool posted = false;
    bool timed = false;
    QObject context;
    QMetaObject::invokeMethod(&context, [&posted] { posted = true; }, Qt::QueuedConnection);
    QTimer::singleShot(0, &context, [&timed] { timed = true; });
    try {
        putRule(s.store(), QStringLiteral("r1"));
        FAIL() << "the write went through a held lock";
    } catch (const StoreBusyError &busy) {
        expectNamesTheBusyStore(busy, s);
    }
    EXPECT_FALSE(posted);
    EXPECT_FALSE(timed);
    s.release();
    EXPECT_EQ(s.ruleCount(), 0);
}

TEST(StoreLockWait, AnAwaitedWriteGoesThroughOnceTheLockIsLetGo) {
    LockedStore s;
    const QObject releasing;
    // The release itself is an event of the loop: it can only run while the write awaits.
    QTimer::singleShot(300, &releasing, [&s] { s.release(); });
    test::awaitTask(putRuleAwaited(s.store(), QStringLiteral("r1")));
    EXPECT_EQ(s.ruleCount(), 1);
}

TEST(StoreLockWait, AnAwaitedWriteThatCannotGetTheLockFailsNamingTheBusyStoreWhileTheLoopRuns) {
    LockedStore s;
    const LoopTicks loop;
    QElapsedTimer waited;
    waited.start();
    try {
        test::awaitTask(putRuleAwaited(s.store(), QStringLiteral("r1")));
        FAIL() << "the write went through a held lock";
    } catch (const StoreBusyError &busy) {
        expectNamesTheBusyStore(busy, s);
    }
    EXPECT_GE(waited.elapsed(), SqliteTransaction::kEventLoopLockWait.count());
    EXPECT_GT(loop.ticks, 10);
    s.release();
    EXPECT_EQ(s.ruleCount(), 0);
}

// A transaction of another thread of this process, through a connection made from the store,
// stays open until let go.
class ThreadTransaction {
public:
    explicit ThreadTransaction(Store &store) : worker_(store.anotherConnection()) {
        thread_ = std::thread([this] {
            Rule rule = makeRule(QStringLiteral("from-thread"), QStringLiteral("u"));
            worker_->write([this, &rule] {
                worker_->rules().put(rule);
                opened_.set_value();
                letGo_.get_future().wait();
            });
        });
        opened_.get_future().wait();
    }
    ~ThreadTransaction() { thread_.join(); }
    void letGoAfter(std::chrono::milliseconds delay) {
        std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            letGo_.set_value();
        }).detach();
    }

private:
    std::unique_ptr<Store> worker_;
    std::promise<void> opened_;
    std::promise<void> letGo_;
    std::thread thread_;
};

TEST(StoreLockWait, AWriteOnTheLoopsThreadWaitsForAnotherThreadsTransactionOfTheStore) {
    for (const bool awaited : {false, true}) {
        SCOPED_TRACE(awaited ? "awaited" : "blocking");
        OpenStore s;
        {
            ThreadTransaction other(s.store());
            // Longer than one try of the lock: the write must wait for the transaction, not fail.
            other.letGoAfter(150ms);
            if (awaited) {
                test::awaitTask(putRuleAwaited(s.store(), QStringLiteral("r1")));
            } else {
                putRule(s.store(), QStringLiteral("r1"));
            }
        }
        EXPECT_EQ(s.store().rules().select(SqlFilter()).size(), 2);
    }
}

TEST(StoreLockWait, AThreadWaitingForAnotherProgramsLockKeepsNoWriteOfTheLoopsThreadWaiting) {
    LockedStore s;
    std::unique_ptr<Store> worker = s.store().anotherConnection();
    std::exception_ptr failure;
    std::promise<void> started;
    std::thread writing([&] {
        try {
            started.set_value();
            putRule(*worker, QStringLiteral("from-thread"));
        } catch (...) {
            failure = std::current_exception();
        }
    });
    started.get_future().wait();
    std::this_thread::sleep_for(100ms);
    // The thread waits through its busy timeout, taking the gate only for its short tries: the
    // loop's thread meets the other program's lock, not the waiting thread, and fails at once.
    QElapsedTimer refused;
    refused.start();
    EXPECT_THROW(putRule(s.store(), QStringLiteral("r1")), StoreBusyError);
    EXPECT_LT(refused.elapsed(), Store::kBusyTimeout.count() / 2);
    s.release();
    writing.join();
    EXPECT_FALSE(failure);
    EXPECT_EQ(s.ruleCount(), 1);
}

TEST(StoreLockWait, ATurnOfTheLoopsThreadIsAwaitedWithTheLoopRunningAndKeepsOtherThreadsWaiting) {
    OpenStore s;
    const LoopTicks loop;
    std::optional<WriteTurn> turn;
    {
        ThreadTransaction other(s.store());
        other.letGoAfter(300ms);
        turn.emplace(test::awaitTask(s.store().awaitWriteTurn()));
        // 300 ms of waiting at 20 ms a tick: the wait was the loop's, not a blocked thread's.
        EXPECT_GT(loop.ticks, 5);
    }
    std::unique_ptr<Store> worker = s.store().anotherConnection();
    std::thread writing([&worker] { putRule(*worker, QStringLiteral("from-thread-after")); });
    // The turn's own transactions take the gate at once, one after the other.
    putRule(s.store(), QStringLiteral("r1"));
    putRule(s.store(), QStringLiteral("r2"));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(s.store().rules().select(SqlFilter()).size(), 3) << "another thread wrote within the turn";
    turn.reset();
    writing.join();
    EXPECT_EQ(s.store().rules().select(SqlFilter()).size(), 4);
}

} // namespace
} // namespace quillmarsh
