// The stored form: what a save writes and what a read gives back, including records that lack
// values, unique keys that replace, and transactions.
#include "core/event_loop_thread.h"
#include "data/services/store/database_error.h"
#include "data/services/store/wal_checkpointer.h"
#include "data/store_fixture.h"
#include "support/await_task.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// How long each sync of the store's files takes while a test makes the disk slow, and how many
// syncs the event loop's thread made meanwhile.
std::atomic<int> syncDelayMs{0};
std::atomic<int> syncsOnTheLoopsThread{0};

} // namespace

// SQLite syncs the store's files through this call: this definition stands in for the system's.
extern "C" int fdatasync(int fd) {
    if (const int delay = syncDelayMs; delay > 0) {
        if (quillmarsh::onEventLoopThread()) {
            ++syncsOnTheLoopsThread;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace quillmarsh {
namespace {

using test::makeRule;
using test::OpenStore;

void execSql(Store &store, const char *sql) {
    store.connection().exec(sql);
}

TEST(StoreTest, NewRuleReadsBackWithItsValuesToTheMicrosecond) {
    OpenStore s;
    Rule rule = makeRule("r1", QStringLiteral("42"));
    rule.createdAt = DateTime::fromUtcMicros(1710408413589793);
    rule.lastScheduledAt = DateTime::fromUtcMicros(-1);
    rule.name = QString(); // an empty name stays an empty text
    rule.triggers = {RuleTriggerType::scheduled, RuleTriggerType::onCreated};
    rule.sourceDirs = {"/a/ü", "/b"};
    rule.extensions = {".pdf"};
    ConditionItem c;
    c.operator_ = ConditionOperator::after;
    c.value = "x";
    ActionItem a1, a2;
    a1.type = ActionType::rollback;
    a2.params = R"({"k":"v"})";
    rule.conditions = {c, ConditionItem()};
    rule.actions = {a2, a1}; // the chain keeps its order
    rule.conditionsJson = "";

    const int64_t id = s.store().rules().put(rule);
    EXPECT_EQ(rule.id, id);
    EXPECT_NE(id, kAutoAssignId);
    const std::optional<Rule> back = s.store().rules().get(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, rule);
    EXPECT_EQ(back->createdAt.microsecondOfSecond(), 589793);
    EXPECT_FALSE(back->createdAt.isUtc());
}

TEST(StoreTest, NullColumnsReadBackAsTheReadBackDefaults) {
    OpenStore s;
    Store &store = s.store();
    execSql(store, R"(INSERT INTO "Rule" ("uuid") VALUES ('bare'))");
    execSql(store, R"(INSERT INTO "OperationLog" ("uid") VALUES ('u'))");
    execSql(store, R"(INSERT INTO "TaskAudit" ("taskId") VALUES ('t'))");
    execSql(store, R"(INSERT INTO "PendingExecutionTask" ("pendingTaskId") VALUES ('p'))");
    execSql(store, R"(INSERT INTO "TaskRollbackAttempt" ("rollbackAttemptId") VALUES ('a'))");
    execSql(store, R"(INSERT INTO "RetryTask" ("filePath") VALUES ('f'))");
    execSql(store, R"(INSERT INTO "FileSnapshot" ("snapshotId") VALUES ('s'))");
    execSql(store, R"(INSERT INTO "ActivityRecord" ("filePath") VALUES ('f'))");

    auto expectDefaults = [](auto stored, auto expected, auto setKey) {
        expected.id = stored.id;
        setKey(expected);
        EXPECT_EQ(stored, expected);
    };
    expectDefaults(store.rules().select().at(0), Rule::readBackDefaults(), [](Rule &r) { r.uuid = "bare"; });
    expectDefaults(store.operationLogs().select().at(0), OperationLog::readBackDefaults(),
                   [](OperationLog &r) { r.uid = "u"; });
    expectDefaults(store.taskAudits().select().at(0), TaskAudit::readBackDefaults(),
                   [](TaskAudit &r) { r.taskId = "t"; });
    expectDefaults(store.pendingExecutionTasks().select().at(0), PendingExecutionTask::readBackDefaults(),
                   [](PendingExecutionTask &r) { r.pendingTaskId = "p"; });
    expectDefaults(store.taskRollbackAttempts().select().at(0), TaskRollbackAttempt::readBackDefaults(),
                   [](TaskRollbackAttempt &r) { r.rollbackAttemptId = "a"; });
    expectDefaults(store.retryTasks().select().at(0), RetryTask::readBackDefaults(),
                   [](RetryTask &r) { r.filePath = "f"; });
    expectDefaults(store.fileSnapshots().select().at(0), FileSnapshot::readBackDefaults(),
                   [](FileSnapshot &r) { r.snapshotId = "s"; });
    expectDefaults(store.activityRecords().select().at(0), ActivityRecord::readBackDefaults(),
                   [](ActivityRecord &r) { r.filePath = "f"; });

    // Spot checks of the values that differ from a new record.
    const Rule bare = store.rules().select().at(0);
    EXPECT_FALSE(bare.isEnabled);
    EXPECT_EQ(bare.triggerMode, QString());
    EXPECT_EQ(bare.priority, kMissingInteger);
    EXPECT_EQ(bare.watchdogLevel, WatchdogLevel::builtin);
    EXPECT_EQ(bare.createdAt, DateTime::epoch());
    EXPECT_FALSE(store.operationLogs().select().at(0).success);
    EXPECT_EQ(store.taskAudits().select().at(0).status, QString());
    EXPECT_EQ(store.retryTasks().select().at(0).retryCount, kMissingInteger);
}

TEST(StoreTest, OrdinalsBeyondTheLastValueReadAsTheFirst) {
    OpenStore s;
    execSql(s.store(),
            R"(INSERT INTO "Rule" ("uuid", "kind", "watchdogLevel", "matchMode", "triggers", "actions",
        "conditions", "sourceDirs") VALUES ('odd', 6, 3, 200, '[0, 9, 4]',
        '[{"type": 12, "conflictStrategy": 4}, "not an object", {"type": 2}]',
        '[{"type": 8, "operator": 11, "value": null, "label": "L"}]', 'not json'))");
    execSql(s.store(), R"(INSERT INTO "OperationLog" ("uid", "actionType", "success") VALUES ('u', 12, 1))");
    const Rule r = s.store().rules().select().at(0);
    EXPECT_EQ(r.kind, RuleKind::autoSort);
    EXPECT_EQ(r.watchdogLevel, WatchdogLevel::builtin);
    EXPECT_EQ(r.matchMode, RuleMatchMode::all);
    EXPECT_EQ(r.triggers, (QList<RuleTriggerType>{RuleTriggerType::onCreated, RuleTriggerType::onCreated,
                                                  RuleTriggerType::scheduled}));
    ASSERT_EQ(r.actions.size(), 3);
    EXPECT_EQ(r.actions[0].type, ActionType::moveFile);
    EXPECT_EQ(r.actions[0].conflictStrategy, ConflictResolution::skip);
    EXPECT_EQ(r.actions[1], ActionItem::readBackDefaults());
    EXPECT_EQ(r.actions[2].type, ActionType::deleteFile);
    EXPECT_EQ(r.actions[2].conflictStrategy, ConflictResolution::skip);
    ASSERT_EQ(r.conditions.size(), 1);
    EXPECT_EQ(r.conditions[0].type, ConditionType::fileNameMatch);
    EXPECT_EQ(r.conditions[0].operator_, ConditionOperator::equals);
    EXPECT_FALSE(r.conditions[0].value);
    EXPECT_EQ(r.conditions[0].label, QString("L"));
    EXPECT_TRUE(r.sourceDirs.isEmpty());
    const OperationLog log = s.store().operationLogs().select().at(0);
    EXPECT_EQ(log.actionType, ActionType::moveFile);
    EXPECT_TRUE(log.success);
}

TEST(StoreTest, KnownUuidReplacesTheOtherRecord) {
    OpenStore s;
    Rule first = makeRule("same", QStringLiteral("u"));
    Rule other = makeRule("other", QStringLiteral("u"));
    s.store().rules().put(first);
    s.store().rules().put(other);
    Rule second = makeRule("same", QStringLiteral("u"));
    second.name = "second";
    s.store().rules().put(second);
    EXPECT_GT(second.id, other.id);
    const QList<Rule> same = s.store().rules().select(SqlFilter().equals("uuid", QStringLiteral("same")));
    ASSERT_EQ(same.size(), 1);
    EXPECT_EQ(same[0].id, second.id);
    EXPECT_EQ(same[0].name, "second");
    EXPECT_EQ(s.store().rules().count(), 2);

    // Storing under a known id overwrites that record and still removes the holder of the uuid.
    other.uuid = "same";
    s.store().rules().put(other);
    EXPECT_EQ(s.store().rules().count(), 1);
    EXPECT_EQ(s.store().rules().select().at(0).id, other.id);
}

// Each collection with a unique key keeps one record per key: the later one.
TEST(StoreTest, UniqueKeysOfTheOtherCollectionsReplaceOnConflict) {
    OpenStore s;
    Store &store = s.store();
    auto twice = [](auto collection, auto record, auto setKey) {
        setKey(record, QStringLiteral("k"));
        auto first = record;
        collection.put(first);
        auto second = record;
        second.uid = "later";
        collection.put(second);
        const auto all = collection.select();
        ASSERT_EQ(all.size(), 1);
        EXPECT_EQ(all[0].id, second.id);
        EXPECT_EQ(all[0].uid, QString("later"));
    };
    twice(store.taskAudits(), TaskAudit(), [](TaskAudit &r, QString k) { r.taskId = k; });
    twice(store.pendingExecutionTasks(), PendingExecutionTask(),
          [](PendingExecutionTask &r, QString k) { r.pendingTaskId = k; });
    twice(store.taskRollbackAttempts(), TaskRollbackAttempt(),
          [](TaskRollbackAttempt &r, QString k) { r.rollbackAttemptId = k; });
    twice(store.fileSnapshots(), FileSnapshot(), [](FileSnapshot &r, QString k) { r.snapshotId = k; });

    // Operation logs have no unique key but their id: storing one again keeps one record.
    OperationLog log;
    store.operationLogs().put(log);
    const int64_t id = log.id;
    log.undone = true;
    store.operationLogs().put(log);
    EXPECT_EQ(log.id, id);
    EXPECT_EQ(store.operationLogs().count(), 1);
    EXPECT_TRUE(store.operationLogs().get(id)->undone);
}

TEST(StoreTest, IdsOfRemovedRecordsAreNotGivenAgain) {
    OpenStore s;
    OperationLog a, b;
    s.store().operationLogs().put(a);
    s.store().operationLogs().removeWhere(SqlFilter());
    s.store().operationLogs().put(b);
    EXPECT_GT(b.id, a.id);
}

TEST(StoreTest, FailedWriteTransactionStoresNothingAndInnerFailureUndoesOnlyItself) {
    OpenStore s;
    Store &store = s.store();
    EXPECT_THROW(store.write([&] {
        Rule r = makeRule("gone", std::nullopt);
        store.rules().put(r);
        throw DatabaseError(QStringLiteral("stop"));
    }),
                 DatabaseError);
    EXPECT_EQ(store.rules().count(), 0);

    store.write([&] {
        Rule kept = makeRule("kept", std::nullopt);
        store.rules().put(kept);
        try {
            store.write([&] {
                Rule inner = makeRule("inner", std::nullopt);
                store.rules().put(inner);
                throw DatabaseError(QStringLiteral("inner"));
            });
        } catch (const DatabaseError &) {
        }
    });
    const QList<Rule> all = store.rules().select();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].uuid, "kept");
}

TEST(StoreTest, ReadingWhileTheSameQueryRunsUsesASecondStatement) {
    OpenStore s;
    for (const char *uuid : {"a", "b"}) {
        Rule r = makeRule(uuid, std::nullopt);
        s.store().rules().put(r);
    }
    const std::string sql = Collection<Rule>::selectSql();
    auto outer = s.store().connection().statement(sql);
    ASSERT_TRUE(outer->step());
    EXPECT_EQ(s.store().rules().select().size(), 2); // same SQL text while `outer` is mid-way
    EXPECT_TRUE(outer->step());
}

TEST(StoreTest, OpensWithWalRelaxedSyncAndTheSizeCap) {
    OpenStore s;
    auto value = [&](const char *pragma) {
        auto stmt = s.store().connection().prepare(pragma);
        stmt.step();
        return stmt.columnText(0);
    };
    EXPECT_EQ(value("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(value("PRAGMA synchronous"), "1");
    EXPECT_EQ(value("PRAGMA max_page_count").toLongLong() * value("PRAGMA page_size").toLongLong(),
              Store::kMaxSizeBytes);
}

TEST(StoreTest, ColumnsMissingFromAnOlderFileAreAddedAndReadAsDefaults) {
    test::TempFolder folder;
    const QString path = folder.file("old.sqlite");
    {
        SqliteConnection old(path);
        old.exec(R"(CREATE TABLE "Rule" ("id" INTEGER PRIMARY KEY AUTOINCREMENT, "uuid" TEXT, "name" TEXT);
                    INSERT INTO "Rule" ("uuid", "name") VALUES ('old', 'kept'))");
    }
    Store store(path);
    const Rule r = store.rules().select().at(0);
    EXPECT_EQ(r.name, "kept");
    EXPECT_FALSE(r.isEnabled);
    EXPECT_EQ(r.debounceSeconds, kMissingInteger);
}

TEST(StoreTest, CommittedRuleWritesTellTheListenersAndNothingElseDoes) {
    OpenStore s;
    int told = 0;
    s.store().addRuleWriteListener([&told] { ++told; });
    OperationLog log;
    s.store().write([&] { s.store().operationLogs().put(log); });
    EXPECT_EQ(told, 0);

    Rule rule = makeRule("r1", QStringLiteral("u"));
    s.store().write([&] { s.store().rules().put(rule); });
    EXPECT_EQ(told, 1);
    // Written outside a transaction of ours, and marked deleted.
    s.store().rules().update("\"isDeleted\" = 1", {}, SqlFilter().equals("id", rule.id));
    EXPECT_EQ(told, 2);
    // A failed transaction stored nothing and tells nothing.
    EXPECT_THROW(s.store().write([&] {
        s.store().rules().put(rule);
        throw DatabaseError(std::string("abandoned"));
    }),
                 DatabaseError);
    EXPECT_EQ(told, 2);
}

TEST(StoreTest, OldTimeOnlyLogIndexIsDroppedOnOpen) {
    test::TempFolder folder;
    const QString path = folder.file("old.sqlite");
    {
        Store first(path);
        first.connection().exec(R"(CREATE INDEX "OperationLog_timestamp" ON "OperationLog" ("timestamp"))");
    }
    Store store(path);
    auto stmt = store.connection().prepare(
        R"(SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'OperationLog_timestamp')");
    ASSERT_TRUE(stmt.step());
    EXPECT_EQ(stmt.columnInt64(0), 0);
}

TEST(StoreTest, LogIsCheckpointedInTheBackgroundWhileWritesGoOn) {
    test::TempFolder folder;
    const QString path = folder.file("busy.sqlite");
    Store store(path);
    const qint64 before = QFileInfo(path).size();
    OperationLog log;
    log.message = QString(2000, u'x');
    // Each commit adds a few pages; well past the checkpoint mark.
    for (int i = 0; i < 1500; ++i) {
        log.id = kAutoAssignId;
        store.write([&] { store.operationLogs().put(log); });
    }
    // The pages reach the database file only through a checkpoint.
    const QDeadlineTimer deadline(30000);
    while (QFileInfo(path).size() == before && !deadline.hasExpired()) {
        QThread::msleep(20);
    }
    EXPECT_GT(QFileInfo(path).size(), before);
    EXPECT_EQ(store.operationLogs().count(SqlFilter()), 1500);
}

// Each time the log starts over, SQLite adds one to the first salt of the log's header (bytes 16
// to 19), whichever connection starts it over.
quint32 logRestartCount(const QString &storePath) {
    QFile wal(storePath + QStringLiteral("-wal"));
    if (!wal.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray header = wal.read(20);
    return header.size() < 20 ? 0 : qFromBigEndian<quint32>(header.constData() + 16);
}

// A writer flat out, on the calling thread: the log must start over again and again while it is far
// below kInlinePages, where a log that only grew would first start over.
void expectABusyWriterToKeepRewritingALogNearTheMark(bool pausesOnceFarAhead) {
    test::TempFolder folder;
    const QString path = folder.file("busy.sqlite");
    Store store(path);
    OperationLog log;
    log.message = QString(2000, u'x');
    // About five pages a commit. The writer goes flat out until its log is about twice the mark,
    // then, where it pauses, commits once a millisecond: still while the worker copies, but slowly
    // enough that a worker kept waiting by a loaded disk for a second or more still catches up.
    constexpr int kPagesPerCommit = 5;
    constexpr int kFlatOutCommits = 2 * WalCheckpointer::kPages / kPagesPerCommit;
    constexpr quint32 kRestarts = 3;
    const QDeadlineTimer deadline(60000);
    quint32 restarts = 0;
    quint32 lastCount = logRestartCount(path);
    int commitsSinceRestart = 0;
    int commits = 0;
    qint64 largest = 0;
    while (restarts < kRestarts && !deadline.hasExpired()) {
        log.id = kAutoAssignId;
        store.write([&] { store.operationLogs().put(log); });
        ++commits;
        largest = std::max(largest, QFileInfo(path + QStringLiteral("-wal")).size());
        const quint32 count = logRestartCount(path);
        if (count != lastCount) {
            ++restarts;
            lastCount = count;
            commitsSinceRestart = 0;
        } else if (++commitsSinceRestart > kFlatOutCommits && pausesOnceFarAhead) {
            QThread::msleep(1);
        }
    }
    constexpr qint64 kFrameBytes = 4096 + 24;
    EXPECT_EQ(restarts, kRestarts);
    EXPECT_LT(largest, WalCheckpointer::kInlinePages / 2 * kFrameBytes);
    EXPECT_EQ(store.operationLogs().count(SqlFilter()), commits);
}

TEST(StoreTest, BusyWriterKeepsRewritingALogNearTheMark) {
    expectABusyWriterToKeepRewritingALogNearTheMark(true);
}

// One that never pauses, on a thread of its own as a batch's journal, is held back while the log is
// copied and started over.
TEST(StoreTest, AWriterThatNeverPausesIsHeldBackUntilTheLogStartsOver) {
    std::thread([] { expectABusyWriterToKeepRewritingALogNearTheMark(false); }).join();
}

// A disk slow to sync, as one another program keeps busy with large synced writes.
class SlowDisk {
public:
    explicit SlowDisk(std::chrono::milliseconds delay) {
        syncsOnTheLoopsThread = 0;
        syncDelayMs = static_cast<int>(delay.count());
    }
    ~SlowDisk() { syncDelayMs = 0; }
    SlowDisk(const SlowDisk &) = delete;
    SlowDisk &operator=(const SlowDisk &) = delete;
};

// Writes of the event loop's thread, made as they come or awaited, pass the checkpoint mark again
// and again while every sync takes a fifth of a second: the log is copied and started over each
// time, and never by the loop's thread, whose every sync would stop the window.
TEST(StoreTest, TheLoopsThreadLeavesCopyingAndRestartingTheLogToAnotherThread) {
    using namespace std::chrono_literals;
    for (const bool awaited : {false, true}) {
        SCOPED_TRACE(awaited ? "awaited" : "as made");
        test::TempFolder folder;
        const QString path = folder.file("slow.sqlite");
        Store store(path);
        OperationLog log;
        log.message = QString(2000, u'x');
        const SlowDisk slow(200ms);
        constexpr quint32 kRestarts = 2;
        quint32 restarts = 0;
        quint32 lastCount = logRestartCount(path);
        const QDeadlineTimer deadline(60000);
        while (restarts < kRestarts && !deadline.hasExpired()) {
            log.id = kAutoAssignId;
            if (awaited) {
                test::awaitTask(store.awaitedWrite([&] { store.operationLogs().put(log); }));
            } else {
                store.write([&] { store.operationLogs().put(log); });
            }
            test::awaitTask(QCoro::sleepFor(1ms));
            const quint32 count = logRestartCount(path);
            restarts += count != lastCount ? 1 : 0;
            lastCount = count;
        }
        EXPECT_EQ(restarts, kRestarts);
        EXPECT_EQ(syncsOnTheLoopsThread, 0);
    }
}

} // namespace
} // namespace quillmarsh
