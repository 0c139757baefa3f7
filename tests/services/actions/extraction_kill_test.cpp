// An extraction that merges into a folder of the user's, replacing some of its files, killed at
// random moments: once the recovery pass has run, the folder is either as it was (every replaced
// file back from the trash) or holds the whole archive with a record whose undo brings the folder
// back, and no temporary entry of the program is left. A child process of this test program
// extracts, the test kills it with SIGKILL and settles the open intents as a start would.
#include "data/repositories/intent_repository.h"
#include "data/repositories/log_repository.h"
#include "data/services/database_service.h"
#include "platform/zip_writer.h"
#include "services/actions/archive_helper.h"
#include "services/actions/intent_recovery.h"
#include "services/actions/step_request_fixture.h"
#include "services/actions/unzip_handler_mixin.h"
#include "services/engine/kill_test_sorting.h"
#include "support/await_task.h"
#include "support/file_tree.h"
#include "support/kill_child.h"
#include "support/test_environment.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdio>
#include <random>

namespace quillmarsh {
namespace {

using test::file;
using test::FileTree;

const QString kUser = QStringLiteral("u1");
const char *const kRootVariable = "QUILLMARSH_EXTRACTION_KILL_ROOT";
// The parent's data home: the child trashes into the same trash the parent's recovery looks in.
const char *const kDataHomeVariable = "QUILLMARSH_EXTRACTION_KILL_DATA_HOME";
const QByteArray kReady = "EXTRACTION-KILL-CHILD-READY";
constexpr int kKills = 100;
constexpr int kArchiveFiles = 240;
// Every fourth entry of the archive replaces a file of the user's.
constexpr int kReplacedEvery = 4;
constexpr int kLatestKillMicros = 150000;

QString entryName(int index) {
    return QStringLiteral("sub%1/f-%2.txt").arg(index % 3).arg(index);
}

// The user's folder before the extraction: a file of its own, and the files the archive replaces.
FileTree usersFolder() {
    FileTree tree{{"photos/mine.txt", file("mine")}};
    for (int index = 0; index < kArchiveFiles; index += kReplacedEvery) {
        tree[QStringLiteral("photos/") + entryName(index)] = file("user " + QByteArray::number(index));
    }
    return tree;
}

// The folder with the whole archive merged in.
FileTree mergedFolder() {
    FileTree tree{{"photos/mine.txt", file("mine")}};
    for (int index = 0; index < kArchiveFiles; ++index) {
        tree[QStringLiteral("photos/") + entryName(index)] = file("archive " + QByteArray::number(index));
    }
    return tree;
}

StepRequest extractionOf(const QString &archive, LogCallback log) {
    ActionItem unzip;
    unzip.type = ActionType::unzip;
    unzip.params = QStringLiteral("{}");
    Rule rule;
    rule.name = QStringLiteral("unpack");
    rule.uuid = QStringLiteral("unpack");
    return test::stepRequest(archive, unzip, rule, std::move(log),
                             ExecutionContext::normal(McpExecutionConfirmations::all(), kUser));
}

// The child's side: only a process the kill test started extracts; in a normal run this
// returns at once.
TEST(ExtractionKillChild, ExtractsWhenStartedByTheKillTest) {
    const QString root = qEnvironmentVariable(kRootVariable);
    if (root.isEmpty()) {
        return;
    }
    qputenv("XDG_DATA_HOME", qgetenv(kDataHomeVariable));
    DatabaseService db;
    test::openStoreIn(db, root);
    IntentRepository intents(db.store());
    UnzipHandlerMixin unzip(ArchiveHelper::instance(), test::allowEverything, &intents);
    LogRepository logs(db.store());
    const StepRequest request = extractionOf(root + QStringLiteral("/work/photos.zip"), [&logs](const OperationLog &record) {
        OperationLog stored = record;
        stored.uid = kUser;
        logs.addLog(stored);
    });
    std::printf("%s\n", kReady.constData());
    std::fflush(stdout);
    QCoro::waitFor(unzip.handleUnzip(request));
}

// The store lies in root/data, the user's folder and the archive in root/work.
class ExtractionKill {
public:
    explicit ExtractionKill(const QString &root) : root_(root), work_(root + QStringLiteral("/work")) {
        test::openStoreIn(db_, root);
        QDir().mkpath(work_);
        const test::TempFolder packing;
        platform::ZipWriter writer(work_ + QStringLiteral("/photos.zip"));
        for (int index = 0; index < kArchiveFiles; ++index) {
            const QString name = entryName(index);
            writer.addFile(packing.write(name, "archive " + QByteArray::number(index)), name);
        }
        writer.close();
        archive_ = test::readFile(work_ + QStringLiteral("/photos.zip"));
    }

    // The user's folder as it was, an empty trash and no records.
    void reset() {
        QDir(work_ + QStringLiteral("/photos")).removeRecursively();
        test::writeTree(work_, usersFolder());
        QDir(trash()).removeRecursively();
        logs().clearAllLogs(kUser);
    }

    bool killOnce(std::mt19937 &random) {
        return test::killChildAtRandom(QStringLiteral("ExtractionKillChild.ExtractsWhenStartedByTheKillTest"),
                                       {{QString::fromLatin1(kRootVariable), root_},
                                        {QString::fromLatin1(kDataHomeVariable), qEnvironmentVariable("XDG_DATA_HOME")}},
                                       kReady, random, kLatestKillMicros,
                                       [this] { return !IntentRepository(db_.store()).openIntents().isEmpty(); });
    }

    // Answers the lines of what it settled.
    QStringList recover() { return IntentRecovery(db_.store()).settleOpenIntents(); }

    // Either as before with no record, or merged with its record; true for merged.
    bool expectBeforeOrMergedWithRecord() {
        EXPECT_TRUE(IntentRepository(db_.store()).openIntents().isEmpty());
        const QList<OperationLog> records = logs().getLogs(100, kUser);
        EXPECT_LE(records.size(), 1);
        const bool merged = !records.isEmpty();
        if (merged) {
            record_ = records.front();
            EXPECT_TRUE(record_.success) << record_.errorMessage.value_or(QString()).toStdString();
        }
        EXPECT_TRUE(test::treeIs(work_, withArchive(merged ? mergedFolder() : usersFolder())));
        return merged;
    }

    // The record's undo brings the user's folder back.
    void expectUndoRestoresTheFolder() {
        UnzipHandlerMixin unzip(ArchiveHelper::instance(), test::allowEverything);
        const UndoResult undone = test::awaitTask(unzip.undo(record_));
        EXPECT_TRUE(undone.success) << undone.resultMessage.toStdString();
        EXPECT_TRUE(test::treeIs(work_, withArchive(usersFolder())));
    }

private:
    LogRepository logs() { return LogRepository(db_.store()); }

    FileTree withArchive(FileTree tree) const {
        tree["photos.zip"] = file(archive_);
        return tree;
    }

    static QString trash() {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    }

    QString root_;
    QString work_;
    DatabaseService db_;
    QByteArray archive_;
    OperationLog record_;
};

TEST(ExtractionKillTest, KilledMergesAreTakenBackOrFinishedWithTheirRecord) {
    test::TempFolder root;
    ExtractionKill run(root.path());
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    // A guard against a run that never ends, not a speed target.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    test::KillTally kills;
    int merged = 0;
    qsizetype settled = 0;
    while (kills.underWay() < kKills && std::chrono::steady_clock::now() < deadline &&
           !testing::Test::HasFailure()) {
        run.reset();
        const bool killed = run.killOnce(random);
        const QStringList lines = run.recover();
        SCOPED_TRACE(lines.join(u'\n').toStdString());
        kills.heard(killed, lines.size());
        settled += lines.size();
        if (run.expectBeforeOrMergedWithRecord()) {
            ++merged;
            run.expectUndoRestoresTheFolder();
        }
    }
    EXPECT_GE(kills.underWay(), kKills) << "too few kills landed with extractions under way in the time bound ("
                                        << kills.killed() << " kills)";
    std::printf("%d rounds, %d kills, %d with extractions under way, %lld settled, %d found merged\n",
                kills.rounds(), kills.killed(), kills.underWay(), static_cast<long long>(settled), merged);
}

} // namespace
} // namespace quillmarsh
