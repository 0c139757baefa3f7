// A full scan of moves on one volume, killed at random moments, loses no file and no record once
// the recovery pass has run: a child process of this test program runs the scan, the test kills
// it with SIGKILL a random moment after its first intent is stored, settles the open intents as a
// start of the program would, looks at the folders and the store, and starts the next child. Only
// kills that left moves under way (intents open) count, and each mode needs a hundred of them. The scan renames in batches, so the kills land inside
// batches and between their commits; in the recovery mode a second child settling what the kill
// left is killed in turn before the test settles it. Run as one execution task per file, every completed
// step is also found inside its task, also when the tasks run in a row as a batch runs them, and
// when a batch request of the tool layer over every file (all-files) renames them in batches.
#include "core/user_context.h"
#include "data/repositories/intent_repository.h"
#include "data/repositories/log_repository.h"
#include "data/repositories/rule_repository.h"
#include "data/services/database_service.h"
#include "services/actions/action_executor.h"
#include "services/actions/intent_recovery.h"
#include "services/actions/move_handler_mixin.h"
#include "services/engine/kill_test_sorting.h"
#include "services/engine/rule_engine.h"
#include "services/protection/watchdog_service.h"
#include "services/tools/tool_service_fixture.h"
#include "support/await_task.h"
#include "support/kill_child.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdio>
#include <random>

namespace quillmarsh {
namespace {

const QString kUser = QStringLiteral("u1");
const char *const kRootVariable = "QUILLMARSH_SCAN_KILL_ROOT";
const char *const kModeVariable = "QUILLMARSH_SCAN_KILL_MODE";
const QByteArray kReady = "SCAN-KILL-CHILD-READY";
constexpr int kKills = 100;
constexpr int kSourceFiles = 300;
constexpr int kLatestKillMicros = 20000;
// Five modes within the test's time limit of twenty minutes. A round of the recovery mode starts
// two children: on a machine kept busy by two processes a CPU its hundred kills took nearly three
// minutes.
constexpr int kMinutesAMode = 3;
constexpr int kMinutesOfRecovery = 6;
// A recovery takes a few milliseconds.
constexpr int kLatestRecoveryKillMicros = 3000;

using test::allowedBy;
using test::ignoreFileEvent;
using test::noScan;
using test::openStoreIn;

Rule sortRule(const QString &root) {
    return test::sortRule(root + QStringLiteral("/in"), root + QStringLiteral("/out"), kUser);
}

// The child tells the kill test that its run begins.
void announceReady() {
    std::printf("%s\n", kReady.constData());
    std::fflush(stdout);
}

// Every file of the source as one batch request of the tool layer, as `auto-rules execute --all`
// asks for it, the rule stored as the user's.
void sortAsBatchRequest(DatabaseService &db, WatchdogService &watchdog, ActionExecutor &executor, RuleEngine &engine,
                        const Rule &rule) {
    Rule stored = rule;
    if (!RuleRepository(db.store()).getRuleByUuid(rule.uuid, kUser)) {
        RuleRepository(db.store()).saveRule(stored);
    }
    MonitorService monitor{db.store(), watchdog, ignoreFileEvent};
    SchedulerService scheduler{db.store(), noScan};
    RecentPathsService recentPaths{db};
    EventHub events;
    SafetyPolicyEngine policy;
    ExecutionTaskService tasks{db.store(), executor, engine};
    ToolService tools{
        ToolServiceParts{db, watchdog, monitor, scheduler, recentPaths, events, policy, tasks, executor, engine}};
    ToolJson items = ToolJson::array();
    const QString source = rule.sourceDirs.value(0);
    for (const QString &name : QDir(source).entryList(QDir::Files, QDir::Name)) {
        items.push_back({{"file_path", (source + u'/' + name).toStdString()}, {"rule_uuid", rule.uuid.toStdString()}});
    }
    announceReady();
    QCoro::waitFor(tools.executeBatch(std::move(items)));
}

// The child's side of the kills during recovery: settles what a killed scan left, as a start of
// the program would.
TEST(ScanKillTest, ChildRecoversWhenStartedByTheKillTest) {
    const QString root = qEnvironmentVariable(kRootVariable);
    if (root.isEmpty()) {
        return;
    }
    DatabaseService db;
    openStoreIn(db, root);
    announceReady();
    IntentRecovery(db.store()).settleOpenIntents();
}

// The child's side: only a process the kill test started runs the scan; in a normal run this
// returns at once.
TEST(ScanKillTest, ChildRunsTheScanWhenStartedByTheKillTest) {
    const QString root = qEnvironmentVariable(kRootVariable);
    if (root.isEmpty()) {
        return;
    }
    DatabaseService db;
    openStoreIn(db, root);
    UserContext::instance().setCurrentUid(kUser);
    WatchdogService watchdog(db);
    IntentRepository intents(db.store());
    ActionExecutor executor;
    executor.addHandlerGroup(std::make_unique<MoveHandlerMixin>(
        executor, [&watchdog](QString path) { return allowedBy(&watchdog, std::move(path)); },
        MoveHandlerMixin::CopyFunction(), &intents));
    RuleEngine engine(db.store(), executor, watchdog);
    const QString mode = qEnvironmentVariable(kModeVariable);
    if (mode == QLatin1String("all-files")) {
        sortAsBatchRequest(db, watchdog, executor, engine, sortRule(root));
        return;
    }
    announceReady();
    if (mode == QLatin1String("tasks") || mode == QLatin1String("batch")) {
        test::sortAsTasks(engine, db.store(), sortRule(root), kUser, mode == QLatin1String("batch"));
    } else {
        QCoro::waitFor(engine.executeFullScan(sortRule(root), kUser));
    }
}

class ScanKill {
public:
    ScanKill(const QString &root, const QString &mode) : root_(root), mode_(mode) {
        QDir(root).mkdir(QStringLiteral("in"));
        QDir(root).mkdir(QStringLiteral("out"));
        openStoreIn(db_, root);
    }

    // Keeps kSourceFiles files waiting in the source, each with a name and bytes of its own.
    void refill() {
        while (QDir(in()).entryList(QDir::Files).size() < kSourceFiles) {
            const QString name = QStringLiteral("f-%1.pdf").arg(next_);
            const QByteArray bytes = QByteArray::number(next_).repeated(1 + next_ % 97);
            ++next_;
            QFile file(in() + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(bytes), bytes.size());
            file.close();
            files_.insert(name, bytes);
        }
    }

    // Starts a child, kills it a random moment after its first moves are under way (an intent is
    // stored); true when the kill landed before the child was done.
    bool killOnce(std::mt19937 &random) {
        return test::killChildAtRandom(
            QStringLiteral("ScanKillTest.ChildRunsTheScanWhenStartedByTheKillTest"),
            {{QString::fromLatin1(kRootVariable), root_}, {QString::fromLatin1(kModeVariable), mode_}},
            kReady, random, kLatestKillMicros, [this] { return openIntents() > 0; });
    }

    // Starts a child that settles what the last kill left and kills it a random moment after it
    // begins; true when the kill landed before it was done.
    bool killRecovery(std::mt19937 &random) {
        return test::killChildAtRandom(QStringLiteral("ScanKillTest.ChildRecoversWhenStartedByTheKillTest"),
                                       {{QString::fromLatin1(kRootVariable), root_}}, kReady, random,
                                       kLatestRecoveryKillMicros);
    }

    // The start of the program after the kill; answers how many intents it settled.
    qsizetype recover() { return IntentRecovery(db_.store()).settleOpenIntents().size(); }

    qsizetype openIntents() { return IntentRepository(db_.store()).openIntents().size(); }

    int stepsOutsideTheirTask() { return test::stepsOutsideTheirTask(db_.store()); }

    // Every file once, in the source or the destination, with its bytes; nothing else there.
    void expectEveryFileOnceAndIntact() const {
        QSet<QString> seen;
        for (const QString &folder : {in(), out()}) {
            for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                EXPECT_TRUE(files_.contains(name)) << "stray " << (folder + u'/' + name).toStdString();
                EXPECT_FALSE(seen.contains(name)) << "twice " << name.toStdString();
                seen.insert(name);
                QFile file(folder + u'/' + name);
                EXPECT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(file.readAll(), files_.value(name)) << name.toStdString();
            }
        }
        EXPECT_EQ(seen.size(), files_.size());
    }

    // How many moved files have no record; every record names a file that did move.
    qsizetype movesWithoutRecord() {
        QSet<QString> recorded;
        for (const OperationLog &record : LogRepository(db_.store()).getLogs(1 << 30, kUser)) {
            EXPECT_EQ(record.actionType, ActionType::moveFile);
            EXPECT_TRUE(record.success) << record.errorMessage.value_or(QString()).toStdString();
            const QString target = record.targetPath.value_or(QString());
            EXPECT_TRUE(QFile::exists(target)) << target.toStdString();
            EXPECT_FALSE(QFile::exists(record.sourcePath)) << record.sourcePath.toStdString();
            recorded.insert(target);
        }
        qsizetype missing = 0;
        for (const QString &name : QDir(out()).entryList(QDir::Files)) {
            missing += recorded.contains(out() + u'/' + name) ? 0 : 1;
        }
        return missing;
    }

    // Forgets the sorted files, their records and tasks, so each check reads no more than a few
    // rounds' files.
    void dropSorted() {
        for (const QString &name : QDir(out()).entryList(QDir::Files)) {
            QFile::remove(out() + u'/' + name);
            files_.remove(name);
        }
        test::awaitTask(db_.clearUserData(kUser));
    }

private:
    QString in() const { return root_ + QStringLiteral("/in"); }
    QString out() const { return root_ + QStringLiteral("/out"); }

    QString root_;
    QString mode_;
    DatabaseService db_;
    QHash<QString, QByteArray> files_;
    int next_ = 0;
};

class ScanKillRuns : public ::testing::TestWithParam<const char *> {};

TEST_P(ScanKillRuns, KilledScansLoseNoFileAndNoRecordOnceRecovered) {
    const QString mode = QString::fromLatin1(GetParam());
    test::TempFolder root;
    ScanKill scan(root.path(), mode);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", mode " << mode.toStdString());
    std::mt19937 random(seed);
    const bool recovery = mode == QLatin1String("recovery");
    // A guard against a run that never ends, not a speed target.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::minutes(recovery ? kMinutesOfRecovery : kMinutesAMode);
    test::KillTally scans;
    // In the recovery mode, the kills that count land in a recovery of what a scan's kill left.
    int recoveriesKilled = 0;
    const auto counted = [&] { return recovery ? recoveriesKilled : scans.underWay(); };
    qsizetype settled = 0;
    while (counted() < kKills && std::chrono::steady_clock::now() < deadline && !HasFailure()) {
        scan.refill();
        const bool scanKilled = scan.killOnce(random);
        const qsizetype leftOpen = scan.openIntents();
        scans.heard(scanKilled, leftOpen);
        if (recovery && scanKilled && leftOpen > 0) {
            recoveriesKilled += scan.killRecovery(random) ? 1 : 0;
        }
        settled += scan.recover();
        scan.expectEveryFileOnceAndIntact();
        EXPECT_EQ(scan.movesWithoutRecord(), 0) << "after kill " << scans.killed();
        EXPECT_EQ(scan.openIntents(), 0) << "after kill " << scans.killed();
        if (mode != QLatin1String("scan") && !recovery) {
            EXPECT_EQ(scan.stepsOutsideTheirTask(), 0) << "after kill " << scans.killed();
        }
        scan.dropSorted();
    }
    EXPECT_GE(counted(), kKills) << "too few kills landed with moves under way in the time bound ("
                                 << scans.killed() << " kills, " << scans.underWay() << " with moves under way)";
    std::printf("%d rounds, %d kills, %d with moves under way, %d recoveries killed, %lld interrupted moves settled\n",
                scans.rounds(), scans.killed(), scans.underWay(), recoveriesKilled, static_cast<long long>(settled));
}

INSTANTIATE_TEST_SUITE_P(Runs, ScanKillRuns, ::testing::Values("scan", "tasks", "batch", "all-files", "recovery"));

} // namespace
} // namespace quillmarsh
