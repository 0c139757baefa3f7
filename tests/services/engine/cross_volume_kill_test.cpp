// Moves across volumes and their undo, killed at random moments, lose and duplicate nothing once
// the recovery pass has run: a child process of this test program sorts files from a folder on
// one volume into a folder on another (or undoes those moves), the test kills it with SIGKILL,
// settles the open intents as a start of the program would, and checks the folders against the
// store. The second volume is /dev/shm when it is another file system than the test folder.
#include "core/user_context.h"
#include "data/repositories/intent_repository.h"
#include "data/repositories/log_repository.h"
#include "data/services/database_service.h"
#include "services/actions/action_executor.h"
#include "services/actions/intent_recovery.h"
#include "services/actions/move_handler_mixin.h"
#include "services/engine/kill_test_sorting.h"
#include "services/engine/rule_engine.h"
#include "services/protection/watchdog_service.h"
#include "support/kill_child.h"
#include "support/other_volume.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdio>
#include <random>

namespace quillmarsh {
namespace {

const QString kUser = QStringLiteral("u1");
const char *const kRootVariable = "QUILLMARSH_CROSS_KILL_ROOT";
const char *const kOtherVariable = "QUILLMARSH_CROSS_KILL_OTHER";
const char *const kModeVariable = "QUILLMARSH_CROSS_KILL_MODE";
const QByteArray kReady = "CROSS-KILL-CHILD-READY";
constexpr int kKills = 100;
constexpr int kSourceFiles = 40;
constexpr int kLatestKillMicros = 30000;

using test::allowedBy;
using test::openStoreIn;

// What the program builds to sort: the store's intents, the move step and the engine.
struct Sorter {
    explicit Sorter(DatabaseService &db) : db(db) {
        UserContext::instance().setCurrentUid(kUser);
        executor.addHandlerGroup(std::make_unique<MoveHandlerMixin>(
            executor, [this](QString path) { return allowedBy(&watchdog, std::move(path)); },
            MoveHandlerMixin::CopyFunction(), &intents));
    }

    void sort(const QString &root, const QString &other) {
        QCoro::waitFor(engine.executeFullScan(
            test::sortRule(root + QStringLiteral("/in"), other + QStringLiteral("/out"), kUser), kUser));
    }

    // Undoes every recorded move that is not undone yet, newest first.
    void undoAll() {
        for (const OperationLog &record : LogRepository(db.store()).getLogs(1 << 30, kUser)) {
            if (record.success && !record.undone) {
                QCoro::waitFor(executor.undoOperation(record));
            }
        }
    }

    DatabaseService &db;
    WatchdogService watchdog{db};
    IntentRepository intents{db.store()};
    ActionExecutor executor;
    RuleEngine engine{db.store(), executor, watchdog};
};

// The child's side: only a process the kill test started sorts or undoes; in a normal run this
// returns at once.
TEST(CrossVolumeKillChild, RunsWhenStartedByTheKillTest) {
    const QString root = qEnvironmentVariable(kRootVariable);
    if (root.isEmpty()) {
        return;
    }
    DatabaseService db;
    openStoreIn(db, root);
    Sorter sorter(db);
    std::printf("%s\n", kReady.constData());
    std::fflush(stdout);
    if (qEnvironmentVariable(kModeVariable) == QLatin1String("undo")) {
        sorter.undoAll();
    } else {
        sorter.sort(root, qEnvironmentVariable(kOtherVariable));
    }
}

// What the check after a kill found; every count must stay 0.
struct Findings {
    int lost = 0;
    int duplicated = 0;
    int strays = 0;
    int withoutRecord = 0;
    int disagreeing = 0;
    int openIntents = 0;
};

class CrossVolumeKill {
public:
    CrossVolumeKill(const QString &root, const QString &other) : root_(root), other_(other) {
        QDir(root).mkdir(QStringLiteral("in"));
        QDir(other).mkdir(QStringLiteral("out"));
        openStoreIn(db_, root);
        sorter_ = std::make_unique<Sorter>(db_);
    }

    // Keeps kSourceFiles files waiting in the source, each with bytes of its own, up to 256 KiB.
    void refill() {
        while (QDir(in()).entryList(QDir::Files).size() < kSourceFiles) {
            const QString name = QStringLiteral("f-%1.pdf").arg(next_);
            const QByteArray bytes = QByteArray::number(next_).repeated(1 + (next_ * 7919) % 40000);
            ++next_;
            QFile file(in() + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(bytes), bytes.size());
            file.close();
            files_.insert(name, bytes);
        }
    }

    // Sorts everything waiting into the other volume, in this process, to be undone later.
    void sortHere() { sorter_->sort(root_, other_); }

    bool hasMovesToUndo() {
        for (const OperationLog &record : logs().getLogs(1 << 30, kUser)) {
            if (record.success && !record.undone) {
                return true;
            }
        }
        return false;
    }

    // Starts a child in the mode and kills it a random moment after its first operation is under
    // way (an intent is stored); true when the kill landed before the child was done.
    bool killOnce(std::mt19937 &random, const QString &mode) {
        const QHash<QString, QString> environment{{QString::fromLatin1(kRootVariable), root_},
                                                  {QString::fromLatin1(kOtherVariable), other_},
                                                  {QString::fromLatin1(kModeVariable), mode}};
        return test::killChildAtRandom(QStringLiteral("CrossVolumeKillChild.RunsWhenStartedByTheKillTest"),
                                       environment, kReady, random, kLatestKillMicros,
                                       [this] { return !IntentRepository(db_.store()).openIntents().isEmpty(); });
    }

    // The start of the program after the kill.
    // Answers how many intents it settled.
    qsizetype recover() { return IntentRecovery(db_.store()).settleOpenIntents().size(); }

    Findings check() {
        Findings found;
        QSet<QString> seen;
        for (const QString &folder : {in(), out()}) {
            for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                if (!files_.contains(name)) {
                    ++found.strays;
                    ADD_FAILURE() << "stray " << (folder + u'/' + name).toStdString();
                    continue;
                }
                if (seen.contains(name)) {
                    ++found.duplicated;
                    ADD_FAILURE() << "twice " << name.toStdString();
                }
                seen.insert(name);
                QFile file(folder + u'/' + name);
                if (!file.open(QIODevice::ReadOnly) || file.readAll() != files_.value(name)) {
                    ++found.lost;
                    ADD_FAILURE() << "damaged " << name.toStdString();
                }
            }
        }
        found.lost += int(files_.size() - seen.size());
        QSet<QString> recordedTargets;
        for (const OperationLog &record : logs().getLogs(1 << 30, kUser)) {
            const QString target = record.targetPath.value_or(QString());
            const bool here = record.undone ? QFile::exists(record.sourcePath) && !QFile::exists(target)
                                            : QFile::exists(target) && !QFile::exists(record.sourcePath);
            if (!record.success || record.actionType != ActionType::moveFile || !here) {
                ++found.disagreeing;
                ADD_FAILURE() << "record disagrees: " << record.sourcePath.toStdString() << " -> "
                              << target.toStdString() << (record.undone ? " (undone)" : "");
            }
            if (!record.undone) {
                recordedTargets.insert(target);
            }
        }
        for (const QString &name : QDir(out()).entryList(QDir::Files)) {
            if (!recordedTargets.contains(out() + u'/' + name)) {
                ++found.withoutRecord;
                ADD_FAILURE() << "moved without a record: " << name.toStdString();
            }
        }
        found.openIntents = int(IntentRepository(db_.store()).openIntents().size());
        return found;
    }

    // Forgets the sorted files and their records, so the other volume's memory stays small.
    void dropSorted() {
        for (const QString &name : QDir(out()).entryList(QDir::Files)) {
            QFile::remove(out() + u'/' + name);
            files_.remove(name);
        }
        logs().clearAllLogs(kUser);
    }

private:
    LogRepository logs() { return LogRepository(db_.store()); }
    QString in() const { return root_ + QStringLiteral("/in"); }
    QString out() const { return other_ + QStringLiteral("/out"); }

    QString root_;
    QString other_;
    DatabaseService db_;
    std::unique_ptr<Sorter> sorter_;
    QHash<QString, QByteArray> files_;
    int next_ = 0;
};

class CrossVolumeKillTest : public ::testing::TestWithParam<const char *> {};

TEST_P(CrossVolumeKillTest, KilledRunsLeaveEveryFileOnceWithARecordThatAgrees) {
    const QString mode = QString::fromLatin1(GetParam());
    test::TempFolder root;
    QTemporaryDir shm(QStringLiteral("/dev/shm/quillmarsh-kill-XXXXXX"));
    const std::optional<QString> other = test::otherVolume(shm, root.path());
    if (!other) {
        GTEST_SKIP() << "/dev/shm is not another file system than " << root.path().toStdString()
                     << " on this machine: no second volume to move across";
    }
    CrossVolumeKill run(root.path(), *other);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", mode " << mode.toStdString());
    std::mt19937 random(seed);
    // A guard against a run that never ends, not a speed target.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    test::KillTally kills;
    qsizetype settled = 0;
    while (kills.underWay() < kKills && std::chrono::steady_clock::now() < deadline && !HasFailure()) {
        run.refill();
        if (mode == QLatin1String("undo") && !run.hasMovesToUndo()) {
            run.dropSorted();
            run.refill();
            run.sortHere();
        }
        const bool killed = run.killOnce(random, mode);
        const qsizetype settledNow = run.recover();
        kills.heard(killed, settledNow);
        settled += settledNow;
        const Findings found = run.check();
        ASSERT_EQ(found.lost, 0) << "after kill " << kills.killed();
        ASSERT_EQ(found.duplicated, 0) << "after kill " << kills.killed();
        ASSERT_EQ(found.strays, 0) << "after kill " << kills.killed();
        ASSERT_EQ(found.withoutRecord, 0) << "after kill " << kills.killed();
        ASSERT_EQ(found.disagreeing, 0) << "after kill " << kills.killed();
        ASSERT_EQ(found.openIntents, 0) << "after kill " << kills.killed();
        if (mode == QLatin1String("move")) {
            run.dropSorted();
        }
    }
    EXPECT_GE(kills.underWay(), kKills) << "too few kills landed with operations under way in the time bound ("
                                        << kills.killed() << " kills)";
    std::printf("%d rounds, %d kills, %d with operations under way, %lld interrupted operations settled\n",
                kills.rounds(), kills.killed(), kills.underWay(), static_cast<long long>(settled));
}

INSTANTIATE_TEST_SUITE_P(Runs, CrossVolumeKillTest, ::testing::Values("move", "undo"));

} // namespace
} // namespace quillmarsh
