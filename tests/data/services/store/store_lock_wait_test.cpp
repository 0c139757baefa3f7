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
#include <algorithm>
#include <functional>
#include <limits>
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

// Three batches' journals of this process: the first holds its first transaction until let go; the
// other two are queued behind it at the gate, and each, once let in first, holds its own first
// transaction longer than the loop's thread waits for the gate, or until the loop's thread has
// written. Then all three commit flat out until stopped.
class QueuedJournals {
public:
    explicit QueuedJournals(Store &store) : gate_(*store.connection().writeGate()) {
        const std::shared_future<void> loopWrote = loopWrote_;
        const auto holdPastTheLoopsWait = [loopWrote] {
            loopWrote.wait_for(SqliteTransaction::kEventLoopLockWait + 500ms);
        };
        std::promise<void> firstHolds;
        journals_.push_back(std::make_unique<FlatOutJournal>(store, [&firstHolds, this] {
            firstHolds.set_value();
            letFirstGo_.get_future().wait();
        }));
        firstHolds.get_future().wait();
        journals_.push_back(std::make_unique<FlatOutJournal>(store, holdPastTheLoopsWait));
        journals_.push_back(std::make_unique<FlatOutJournal>(store, holdPastTheLoopsWait));
        awaitWaitersAtTheGate(2);
    }
    ~QueuedJournals() { stop(); }

    // Lets the first journal commit, and returns once its transaction has let the gate go: the two
    // queued ones have been woken by then.
    void letFirstGoAndAwaitItsCommit() {
        const unsigned long endedBefore = gate_.transactionsEnded();
        letFirstGo_.set_value();
        while (gate_.transactionsEnded() == endedBefore) {
            std::this_thread::sleep_for(1ms);
        }
    }
    // Returns once `count` threads wait for the gate, or after 10 s, when the test's checks tell.
    void awaitWaitersAtTheGate(int count) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (gate_.waiting() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
    }
    // Called once, after the loop's thread wrote or failed to.
    void loopWrote() { loopWroteOnce_.set_value(); }

    void stop() {
        if (stopped_) {
            return;
        }
        stopped_ = true;
        for (const std::unique_ptr<FlatOutJournal> &journal : journals_) {
            journal->stop();
            EXPECT_FALSE(journal->failure());
        }
    }
    int fewestJournals() const {
        int fewest = std::numeric_limits<int>::max();
        for (const std::unique_ptr<FlatOutJournal> &journal : journals_) {
            fewest = std::min(fewest, journal->journals());
        }
        return fewest;
    }

private:
    WriteGate &gate_;
    std::promise<void> letFirstGo_;
    std::promise<void> loopWroteOnce_;
    std::shared_future<void> loopWrote_ = loopWroteOnce_.get_future().share();
    std::vector<std::unique_ptr<FlatOutJournal>> journals_;
    bool stopped_ = false;
};

// The journals commit flat out while the loop's thread stores a thousand records: each of its
// writes waits for the journal in flight and goes next, however many journals wait for the gate
// too, so none is answered as a busy store. The first comes while one journal holds its
// transaction and two more are queued behind it.
TEST(StoreLockWait, TheLoopsThreadWritesNextHoweverManyJournalsOfThisProcessWait) {
    OpenStore s;
    QueuedJournals journals(s.store());
    std::thread releasing([&journals] {
        // The loop's first write waits behind the three journals.
        journals.awaitWaitersAtTheGate(3);
        journals.letFirstGoAndAwaitItsCommit();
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
                journals.loopWrote();
            }
        }
    } catch (const StoreBusyError &busy) {
        ADD_FAILURE() << "write " << written << ": " << busy.message().toStdString();
    }
    if (written == 0) {
        journals.loopWrote();
    }
    releasing.join();
    journals.stop();
    EXPECT_GT(journals.fewestJournals(), 1);
    EXPECT_EQ(written, kWrites);
    EXPECT_EQ(logs.getLogs(kWrites + 1, QStringLiteral("u")).size(), kWrites);
}

// An awaited write, and a turn of the loop's thread, stay ahead of the journals across the pauses
// between their tries: the journal in flight ends while the loop's thread pauses (its end is an
// event of the loop, which runs only then), and neither queued journal takes the gate meanwhile,
// which it would hold past the loop's wait.
TEST(StoreLockWait, AnAwaitedWriteOrTurnOfTheLoopsThreadStaysAheadOfTheJournalsWhileItPauses) {
    for (const bool turn : {false, true}) {
        SCOPED_TRACE(turn ? "write turn" : "awaited write");
        OpenStore s;
        QueuedJournals journals(s.store());
        const QObject releasing;
        QTimer::singleShot(100ms, &releasing, [&journals] { journals.letFirstGoAndAwaitItsCommit(); });
        try {
            if (turn) {
                const WriteTurn held = test::awaitTask(s.store().awaitWriteTurn());
                putRule(s.store(), QStringLiteral("r1"));
            } else {
                test::awaitTask(putRuleAwaited(s.store(), QStringLiteral("r1")));
            }
        } catch (const StoreBusyError &busy) {
            ADD_FAILURE() << busy.message().toStdString();
        }
        journals.loopWrote();
        journals.stop();
        EXPECT_EQ(s.store().rules().select(SqlFilter()).size(), 1);
    }
}

} // namespace
} // namespace quillmarsh
