// A write meeting a lock: no event of the loop's thread runs inside a store call; a coroutine
// awaits the lock with the loop running; a transaction of another thread of this process is
// waited for, a lock of another program is not.
#include "data/repositories/batch_journal.h"
#include "data/repositories/log_repository.h"
#include "data/services/store/database_error.h"
#include "data/services/store/sqlite_transaction.h"
#include "data/store_fixture.h"
#include "support/await_task.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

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

// A batch journal of this process on a thread of its own, through a connection of its own: after
// its first journal, whose transaction runs `first` before it commits, it commits journals flat out
// (intents synced, records alone not) until stopped.
class FlatOutJournal {
public:
    FlatOutJournal(Store &store, std::function<void()> first)
        : store_(store.anotherConnection()), thread_([this, first = std::move(first)] { run(first); }) {}
    ~FlatOutJournal() { stop(); }

    void stop() {
        stopped_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    int journals() const { return journals_; }
    std::exception_ptr failure() const { return failure_; }

private:
    void run(const std::function<void()> &first) {
        try {
            write(first);
            while (!stopped_) {
                write({});
            }
        } catch (...) {
            failure_ = std::current_exception();
        }
    }
    void write(const std::function<void()> &inside) {
        QList<FileIntent> opening;
        QList<OperationLog> settling;
        for (int i = 0; i < 8; ++i) {
            FileIntent intent;
            intent.kind = QString::fromLatin1(FileIntent::kMove);
            intent.sourcePath = QStringLiteral("/in/f%1").arg(i);
            opening.append(intent);
            OperationLog record;
            record.sourcePath = intent.sourcePath;
            settling.append(record);
        }
        if (journals_ % 2 == 0) {
            opening.clear();
        }
        BatchJournal(*store_).write(opening, settling, [&inside](Store &) {
            if (inside) {
                inside();
            }
        });
        ++journals_;
    }

    std::unique_ptr<Store> store_;
    std::atomic_bool stopped_{false};
    std::atomic_int journals_{0};
    std::exception_ptr failure_;
    std::thread thread_;
};

// Three batches' journals commit flat out while the loop's thread stores a thousand records: each
// of its writes waits for the journal in flight and goes next, however many journals wait for
// the gate too, so none is answered as a busy store. The first comes while one journal holds its
// transaction and two more are queued behind it, each of which, let in first, would hold the
// gate longer than the loop's thread waits.
TEST(StoreLockWait, TheLoopsThreadWritesNextHoweverManyJournalsOfThisProcessWait) {
    OpenStore s;
    std::promise<void> firstHolds;
    std::promise<void> letFirstGo;
    std::promise<void> loopWroteOnce;
    const std::shared_future<void> loopWrote = loopWroteOnce.get_future().share();
    const auto holdPastTheLoopsWait = [loopWrote] {
        loopWrote.wait_for(SqliteTransaction::kEventLoopLockWait + 500ms);
    };
    std::vector<std::unique_ptr<FlatOutJournal>> journals;
    journals.push_back(std::make_unique<FlatOutJournal>(s.store(), [&] {
        firstHolds.set_value();
        letFirstGo.get_future().wait();
    }));
    firstHolds.get_future().wait();
    journals.push_back(std::make_unique<FlatOutJournal>(s.store(), holdPastTheLoopsWait));
    journals.push_back(std::make_unique<FlatOutJournal>(s.store(), holdPastTheLoopsWait));
    // Time for both to reach the gate; then the loop's write comes, and the first journal ends
    // while it waits.
    std::this_thread::sleep_for(300ms);
    std::thread releasing([&letFirstGo] {
        std::this_thread::sleep_for(300ms);
        letFirstGo.set_value();
    });

    LogRepository logs(s.store());
    constexpr int kWrites = 1000;
    int written = 0;
    try {
        for (; written < kWrites; ++written) {
            OperationLog record;
            record.uid = QStringLiteral("u");
            record.sourcePath = QStringLiteral("/loop/f%1").arg(written);
            logs.addLog(record);
            if (written == 0) {
                loopWroteOnce.set_value();
            }
        }
    } catch (const StoreBusyError &busy) {
        ADD_FAILURE() << "write " << written << ": " << busy.message().toStdString();
    }
    if (written == 0) {
        loopWroteOnce.set_value();
    }
    releasing.join();
    for (const std::unique_ptr<FlatOutJournal> &journal : journals) {
        journal->stop();
        EXPECT_FALSE(journal->failure());
        EXPECT_GT(journal->journals(), 1);
    }
    EXPECT_EQ(written, kWrites);
    EXPECT_EQ(logs.getLogs(kWrites + 1, QStringLiteral("u")).size(), kWrites);
}

} // namespace
} // namespace quillmarsh
