// The recovery pass settles each intent a killed run left open from what is on disk, and the
// steps open and close their intents so that a finished run leaves none.
#include "services/actions/intent_recovery.h"

#include "core/file_filter.h"
#include "data/repositories/batch_journal.h"
#include "data/repositories/execution_task_repository.h"
#include "data/repositories/intent_repository.h"
#include "data/repositories/log_repository.h"
#include "data/store_fixture.h"
#include "platform/file_facts.h"
#include "platform/trash.h"
#include "platform/zip_writer.h"
#include "services/actions/action_executor.h"
#include "services/actions/delete_compress_handler_mixin.h"
#include "services/actions/extraction_merge.h"
#include "services/actions/move_handler_mixin.h"
#include "services/actions/scan_move_batch.h"
#include "services/actions/step_request_fixture.h"
#include "services/actions/unzip_handler_mixin.h"
#include "support/await_task.h"
#include "support/file_tree.h"
#include "support/host_process.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace quillmarsh {
namespace {

using test::file;
using test::FileTree;
using test::treeIs;

const QString kUser = QStringLiteral("u1");

class IntentRecoveryTest : public ::testing::Test {
protected:
    test::OpenStore own;
    test::TempFolder dir;
    IntentRepository intents{own.store()};
    LogRepository logs{own.store()};

    QString at(const char *relative) const { return dir.file(QString::fromUtf8(relative)); }

    FileIntent intent(const char *kind, const char *source, const char *target, const char *temporary) {
        FileIntent made;
        made.kind = QString::fromLatin1(kind);
        made.phase = QString::fromLatin1(FileIntent::kCopying);
        made.sourcePath = at(source);
        made.targetPath = at(target);
        made.temporaryPath = temporary ? at(temporary) : QString();
        made.uid = kUser;
        made.ruleName = QStringLiteral("Tidy");
        made.ruleUuid = QStringLiteral("rule-1");
        return made;
    }

    // A stored record of a move from in/a.pdf to out/a.pdf, for an undo to reverse.
    int64_t storedMove() {
        OperationLog record;
        record.uid = kUser;
        record.actionType = ActionType::moveFile;
        record.sourcePath = at("in/a.pdf");
        record.targetPath = at("out/a.pdf");
        return logs.addLog(record);
    }

    // A stored record of the type from `source` to `target`, for an undo to reverse.
    OperationLog storedRecord(ActionType type, const char *source, const char *target,
                              std::optional<QString> undoMeta = std::nullopt) {
        OperationLog record;
        record.uid = kUser;
        record.actionType = type;
        record.sourcePath = at(source);
        record.targetPath = at(target);
        record.undoMeta = std::move(undoMeta);
        logs.addLog(record);
        return record;
    }

    // A zip archive at `relative` holding one entry with the content.
    void writeZip(const char *relative, const char *entry, const QByteArray &content) {
        const QString staged = dir.write(QStringLiteral("zip-source"), content);
        platform::ZipWriter writer(at(relative));
        writer.addFile(staged, QString::fromUtf8(entry));
        writer.close();
        QFile::remove(staged);
    }

    QStringList settle() { return IntentRecovery(own.store()).settleOpenIntents(); }
    QList<OperationLog> records() { return logs.getLogs(100, kUser); }
};

struct DiskCase {
    const char *name;
    const char *kind;
    FileTree before;
    FileTree after;
    // The record the pass writes: none, or its type.
    std::optional<ActionType> recorded;
};

class IntentRecoveryDiskTest : public IntentRecoveryTest, public ::testing::WithParamInterface<DiskCase> {};

// Moves and copies: in/a.pdf to out/a.pdf through out/.quillmarsh-part-1.
INSTANTIATE_TEST_SUITE_P(
    States, IntentRecoveryDiskTest,
    ::testing::Values(DiskCase{"partial copy goes, source stays",
                               FileIntent::kMove,
                               {{"in/a.pdf", file("abc")}, {"out/.quillmarsh-part-1", file("a")}},
                               {{"in/a.pdf", file("abc")}, {"out", test::folder()}},
                               std::nullopt},
                      DiskCase{"placed copy without source is recorded",
                               FileIntent::kMove,
                               {{"in", test::folder()}, {"out/a.pdf", file("abc")}},
                               {{"in", test::folder()}, {"out/a.pdf", file("abc")}},
                               ActionType::moveFile},
                      DiskCase{"equal copy finishes the move",
                               FileIntent::kMove,
                               {{"in/a.pdf", file("abc")}, {"out/a.pdf", file("abc")}},
                               {{"in", test::folder()}, {"out/a.pdf", file("abc")}},
                               ActionType::moveFile},
                      DiskCase{"different files are both kept",
                               FileIntent::kMove,
                               {{"in/a.pdf", file("abc")}, {"out/a.pdf", file("abd")}},
                               {{"in/a.pdf", file("abc")}, {"out/a.pdf", file("abd")}},
                               std::nullopt},
                      DiskCase{"nothing done yet",
                               FileIntent::kMove,
                               {{"in/a.pdf", file("abc")}, {"out", test::folder()}},
                               {{"in/a.pdf", file("abc")}, {"out", test::folder()}},
                               std::nullopt},
                      DiskCase{"a lone partial copy takes the target's name",
                               FileIntent::kMove,
                               {{"in", test::folder()}, {"out/.quillmarsh-part-1", file("abc")}},
                               {{"in", test::folder()}, {"out/a.pdf", file("abc")}},
                               ActionType::moveFile},
                      DiskCase{"equal copy keeps its source",
                               FileIntent::kCopy,
                               {{"in/a.pdf", file("abc")}, {"out/a.pdf", file("abc")}},
                               {{"in/a.pdf", file("abc")}, {"out/a.pdf", file("abc")}},
                               ActionType::copyFile}),
    [](const auto &info) {
        std::string name;
        for (const char c : std::string(info.param.name)) {
            if (std::isalnum(static_cast<unsigned char>(c))) {
                name += c;
            } else if (c == ' ') {
                name += '_';
            }
        }
        return name;
    });

TEST_P(IntentRecoveryDiskTest, SettlesFromWhatIsOnDisk) {
    const DiskCase &c = GetParam();
    test::writeTree(dir.path(), c.before);
    // The step of an execution task whose run was killed: its audit still says "running".
    ExecutionTaskRepository audits(own.store());
    TaskAudit running;
    running.taskId = QStringLiteral("task-1");
    running.uid = kUser;
    running.status = QString::fromLatin1(ExecutionTaskRepository::kRunning);
    audits.saveTaskAudit(running);
    FileIntent open = intent(c.kind, "in/a.pdf", "out/a.pdf", "out/.quillmarsh-part-1");
    open.taskId = running.taskId;
    intents.open(open);

    const QStringList lines = settle();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(at("in/a.pdf"))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], u"Interrupted execution tasks closed: 1"_qs);
    const TaskAudit closed = *audits.getTaskAudit(running.taskId, kUser);
    EXPECT_EQ(closed.status, u"failed"_qs);
    EXPECT_TRUE(treeIs(dir.path(), c.after));
    EXPECT_TRUE(intents.openIntents().isEmpty());
    const QList<OperationLog> written = records();
    ASSERT_EQ(written.size(), c.recorded ? 1 : 0);
    if (c.recorded) {
        EXPECT_EQ(written[0].actionType, *c.recorded);
        EXPECT_EQ(written[0].sourcePath, at("in/a.pdf"));
        EXPECT_EQ(written[0].targetPath, at("out/a.pdf"));
        EXPECT_EQ(written[0].ruleUuid, u"rule-1"_qs);
        EXPECT_TRUE(written[0].success);
        // A recovered copy can be undone like any other.
        EXPECT_EQ(written[0].undoMeta.has_value(), *c.recorded == ActionType::copyFile);
        // And it is a step of its task.
        EXPECT_EQ(audits.readOperationLogIds(closed), std::vector<int64_t>{written[0].id});
    }
    EXPECT_EQ(closed.executedStepCount, c.recorded ? 1 : 0);
    EXPECT_TRUE(settle().isEmpty());
}

TEST_F(IntentRecoveryTest, InterruptedUndoIsFinishedOrLeftAsTheRecordSays) {
    struct Case {
        FileTree before;
        FileTree after;
        bool undone;
    };
    const Case cases[] = {
        // The copy back was cut short: the file stays moved, as its record says.
        {{{"in/.quillmarsh-part-1", file("a")}, {"out/a.pdf", file("abc")}},
         {{"in", test::folder()}, {"out/a.pdf", file("abc")}},
         false},
        // Back in place, the moved one not yet removed: finished.
        {{{"in/a.pdf", file("abc")}, {"out/a.pdf", file("abc")}},
         {{"in/a.pdf", file("abc")}, {"out", test::folder()}},
         true},
        // Back in place and the moved one gone: only the record was missing.
        {{{"in/a.pdf", file("abc")}, {"out", test::folder()}},
         {{"in/a.pdf", file("abc")}, {"out", test::folder()}},
         true},
    };
    for (const Case &c : cases) {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        test::writeTree(dir.path(), c.before);
        const int64_t logId = storedMove();
        FileIntent open = intent(FileIntent::kUndoMove, "out/a.pdf", "in/a.pdf", "in/.quillmarsh-part-1");
        open.logId = logId;
        intents.open(open);

        EXPECT_EQ(settle().size(), 1);
        EXPECT_TRUE(treeIs(dir.path(), c.after));
        const OperationLog record = logs.getLogsByIds({logId}, kUser).value(0);
        EXPECT_EQ(record.undone, c.undone);
        if (c.undone) {
            EXPECT_EQ(record.message, u"撤销操作: moveFile → Undid move: a.pdf"_qs);
        }
        EXPECT_TRUE(intents.openIntents().isEmpty());
        logs.clearAllLogs(kUser);
    }
}

TEST_F(IntentRecoveryTest, UnfinishedExtractionFolderIsRemovedAndTheArchiveKept) {
    test::writeTree(dir.path(), {{"a.zip", file("zip")}, {".quillmarsh-unzip-1/x/y.txt", file("y")}});
    FileIntent extraction = intent(FileIntent::kExtraction, "a.zip", "a", ".quillmarsh-unzip-1");
    intents.open(extraction);
    EXPECT_EQ(settle().size(), 1);
    EXPECT_TRUE(treeIs(dir.path(), {{"a.zip", file("zip")}}));
    EXPECT_TRUE(intents.openIntents().isEmpty());
}

// A merge into the user's folder a/ cut short: new.txt is in, x.txt replaced (the user's x.txt in
// the trash), z.txt still waiting in the staging folder.
TEST_F(IntentRecoveryTest, MergeCutShortIsTakenBackWithTheReplacedFileFromTheTrash) {
    test::writeTree(dir.path(), {{"a.zip", file("zip")},
                                 {"a/keep.txt", file("keep")},
                                 {"a/x.txt", file("user x")},
                                 {"a/new.txt", file("archive new")},
                                 {".quillmarsh-unzip-1/z.txt", file("archive z")},
                                 {".quillmarsh-unzip-1/x.txt", file("archive x")}});
    FileIntent extraction = intent(FileIntent::kExtraction, "a.zip", "a", ".quillmarsh-unzip-1");
    extraction.phase = QString::fromLatin1(FileIntent::kMerging);
    extraction.detail = extraction_merge::stepsToText({{"new.txt", false}, {"x.txt", true}, {"z.txt", false}});
    intents.open(extraction);
    // The replacement got as far as the trash; its rename did not happen.
    ASSERT_TRUE(platform::Trash::moveToTrash(at("a/x.txt")));

    const QStringList lines = settle();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(u"merge taken back"_qs)) << lines[0].toStdString();
    EXPECT_TRUE(treeIs(dir.path(), {{"a.zip", file("zip")}, {"a/keep.txt", file("keep")}, {"a/x.txt", file("user x")}}));
    EXPECT_TRUE(intents.openIntents().isEmpty());
    EXPECT_TRUE(records().isEmpty());
}

// A merge whose steps were all done, or a missing folder that took the staging folder's name,
// only lacked its record.
TEST_F(IntentRecoveryTest, FinishedExtractionGetsItsRecord) {
    struct Case {
        const char *phase;
        QString detail;
        FileTree before;
        FileTree after;
        QString undoMeta;
    };
    const QString mergedMeta = u"{\"folderExisted\":true,\"created\":[\"n.txt\"],\"replaced\":[]}"_qs;
    const Case cases[] = {
        {FileIntent::kMerged,
         extraction_merge::outcomeToText({mergedMeta, u"Skipped 1 existing files"_qs}),
         {{"a.zip", file("zip")}, {"a/n.txt", file("n")}, {".quillmarsh-unzip-1/sub", test::folder()}},
         {{"a.zip", file("zip")}, {"a/n.txt", file("n")}},
         mergedMeta},
        {FileIntent::kRenaming,
         QString(),
         {{"a.zip", file("zip")}, {"a/n.txt", file("n")}},
         {{"a.zip", file("zip")}, {"a/n.txt", file("n")}},
         u"{\"folderExisted\":false}"_qs},
    };
    for (const Case &c : cases) {
        QDir(dir.path()).removeRecursively();
        test::writeTree(dir.path(), c.before);
        FileIntent extraction = intent(FileIntent::kExtraction, "a.zip", "a", ".quillmarsh-unzip-1");
        extraction.phase = QString::fromLatin1(c.phase);
        extraction.detail = c.detail;
        intents.open(extraction);

        EXPECT_EQ(settle().size(), 1);
        EXPECT_TRUE(treeIs(dir.path(), c.after));
        const QList<OperationLog> written = records();
        ASSERT_EQ(written.size(), 1) << c.phase;
        EXPECT_EQ(written[0].actionType, ActionType::unzip);
        EXPECT_EQ(written[0].targetPath, at("a"));
        EXPECT_EQ(written[0].undoMeta, c.undoMeta);
        EXPECT_TRUE(intents.openIntents().isEmpty());
        logs.clearAllLogs(kUser);
    }
}

// The zip library writes beside the temporary archive under its name with a suffix of its own.
TEST_F(IntentRecoveryTest, UnfinishedArchiveIsRemovedAndTheSourceKept) {
    test::writeTree(dir.path(), {{"a.pdf", file("abc")},
                                 {".quillmarsh-zip-1.zip.part", file("pk")},
                                 {".quillmarsh-zip-1.zip.part.Xy12Ab", file("pk")},
                                 {".quillmarsh-zip-2.zip.part", file("another run's")}});
    FileIntent compress = intent(FileIntent::kCompress, "a.pdf", "a.zip", ".quillmarsh-zip-1.zip.part");
    intents.open(compress);
    EXPECT_EQ(settle().size(), 1);
    EXPECT_TRUE(treeIs(dir.path(), {{"a.pdf", file("abc")}, {".quillmarsh-zip-2.zip.part", file("another run's")}}));
    EXPECT_TRUE(intents.openIntents().isEmpty());
    EXPECT_TRUE(records().isEmpty());
}

// The steps themselves: the record that closes a copy's intent is stored in one transaction with
// it, and an undo marks its record undone as it closes its own.
TEST_F(IntentRecoveryTest, FinishedCopyAndUndoLeaveNoIntentOpen) {
    ActionExecutor executor;
    MoveHandlerMixin handler(executor, test::allowEverything, {}, &intents);
    const auto store = [this](const OperationLog &record) {
        OperationLog stored = record;
        stored.uid = kUser;
        logs.addLog(stored);
    };
    Rule rule;
    rule.uuid = QStringLiteral("rule-1");
    ActionItem copy;
    copy.type = ActionType::copyFile;
    copy.destination = at("out");
    const QString source = dir.write(QStringLiteral("in/a.pdf"), "abc");
    const StepRequest copying =
        test::stepRequest(source, copy, rule, store, ExecutionContext::uiExecution(kUser));
    test::awaitTask(handler.handleMove(copying, true));
    EXPECT_TRUE(intents.openIntents().isEmpty());
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records()[0].actionType, ActionType::copyFile);

    ActionItem move = copy;
    move.type = ActionType::moveFile;
    move.destination = at("moved");
    const StepRequest moving =
        test::stepRequest(source, move, rule, store, ExecutionContext::uiExecution(kUser));
    test::awaitTask(handler.handleMove(moving, false));
    const OperationLog moved = records().value(0);
    ASSERT_EQ(moved.actionType, ActionType::moveFile);
    const UndoResult undone = test::awaitTask(handler.undoMove(moved));
    EXPECT_TRUE(undone.success) << undone.resultMessage.toStdString();
    EXPECT_TRUE(intents.openIntents().isEmpty());
    const OperationLog after = logs.getLogsByIds({moved.id}, kUser).value(0);
    EXPECT_TRUE(after.undone);
    EXPECT_EQ(after.message, u"撤销操作: moveFile → Undid move: a.pdf"_qs);
    EXPECT_TRUE(treeIs(dir.path(),
                       {{"in/a.pdf", file("abc")}, {"out/a.pdf", file("abc")}, {"moved", test::folder()}}));

    // The undo of the copy and of a compression mark their records undone as they close their intents.
    const OperationLog copied = logs.getLogsByIds({records().value(1).id}, kUser).value(0);
    ASSERT_EQ(copied.actionType, ActionType::copyFile);
    EXPECT_TRUE(test::awaitTask(handler.undoCopy(copied)).success);
    EXPECT_EQ(logs.getLogsByIds({copied.id}, kUser).value(0).message, u"撤销操作: copyFile → Deleted copy: a.pdf"_qs);
    DeleteCompressHandlerMixin compressing(executor, test::allowEverything, &intents);
    ActionItem compress;
    compress.type = ActionType::compress;
    compress.params = QStringLiteral("{\"cleanup\":true}");
    test::awaitTask(compressing.handleCompress(
        test::stepRequest(source, compress, rule, store, ExecutionContext::uiExecution(kUser))));
    const OperationLog archived = records().value(0);
    ASSERT_EQ(archived.actionType, ActionType::compress);
    EXPECT_TRUE(intents.openIntents().isEmpty());
    EXPECT_TRUE(test::awaitTask(compressing.undoCompress(archived)).success);
    EXPECT_TRUE(logs.getLogsByIds({archived.id}, kUser).value(0).undone);
    EXPECT_TRUE(intents.openIntents().isEmpty());
    EXPECT_TRUE(treeIs(dir.path(), {{"in/a.pdf", file("abc")}, {"out", test::folder()}, {"moved", test::folder()}}));
}

} // namespace
} // namespace quillmarsh

namespace quillmarsh {
namespace {

// A rename on one volume stored its record with its intent ahead of itself: the record stays
// when the rename took place and goes when it did not.
TEST_F(IntentRecoveryTest, RecordStoredAheadOfARenameStaysOnlyWhenTheRenameTookPlace) {
    struct Case {
        FileTree disk;
        bool kept;
    };
    const Case cases[] = {
        {{{"in", test::folder()}, {"out/a.pdf", file("abc")}}, true},
        {{{"in/a.pdf", file("abc")}, {"out", test::folder()}}, false},
    };
    for (const Case &c : cases) {
        QDir(dir.path()).removeRecursively();
        test::writeTree(dir.path(), c.disk);
        FileIntent renaming = intent(FileIntent::kMove, "in/a.pdf", "out/a.pdf", nullptr);
        renaming.phase = QString::fromLatin1(FileIntent::kRenaming);
        OperationLog record = OperationLog::ofStep(Rule{}, ActionType::moveFile, at("in/a.pdf"));
        record.uid = kUser;
        record.targetPath = at("out/a.pdf");
        intents.openWithRecord(renaming, record);
        EXPECT_TRUE(record.storedAhead);

        EXPECT_EQ(settle().size(), 1);
        EXPECT_TRUE(treeIs(dir.path(), c.disk));
        EXPECT_EQ(records().size(), c.kept ? 1 : 0);
        EXPECT_TRUE(intents.openIntents().isEmpty());
        logs.clearAllLogs(kUser);
    }
}

// A scan's batched rename cut short is settled by where the file is, known by its identity: under
// the target name alone, or under both (a link-then-unlink rename cut short), it keeps its record
// and only the target name; under the source name alone it never moved; under neither, or only
// another file under the target name, nothing is recorded, and an empty placeholder goes.
TEST_F(IntentRecoveryTest, BatchedRenameIsSettledByTheFilesIdentity) {
    enum class Disk { targetOnly, sourceOnly, bothNames, neitherWithPlaceholder, otherFileAtTarget };
    struct Case {
        Disk disk;
        bool recorded;
        bool atSource;
        bool atTarget;
    };
    const Case cases[] = {
        {Disk::targetOnly, true, false, true},
        {Disk::sourceOnly, false, true, false},
        {Disk::bothNames, true, false, true},
        {Disk::neitherWithPlaceholder, false, false, false},
        {Disk::otherFileAtTarget, false, false, true},
    };
    for (const Case &c : cases) {
        QDir(dir.path()).removeRecursively();
        test::writeTree(dir.path(), {{"in/a.pdf", file("abc")}, {"out", test::folder()}});
        const std::optional<platform::FileFacts> facts = platform::readFileFacts(at("in/a.pdf"));
        ASSERT_TRUE(facts);
        BatchedMove move{OperationLog::ofStep(Rule{}, ActionType::moveFile, at("in/a.pdf")), facts->device,
                         facts->inode};
        move.record.uid = kUser;
        move.record.targetPath = at("out/a.pdf");
        QList<FileIntent> opening{ScanMoveBatch::intentOf(move)};
        QList<OperationLog> none;
        BatchJournal(intents.store()).write(opening, none, nullptr);
        const QByteArray source = QFile::encodeName(at("in/a.pdf"));
        const QByteArray target = QFile::encodeName(at("out/a.pdf"));
        switch (c.disk) {
        case Disk::targetOnly:
            ASSERT_EQ(::rename(source.constData(), target.constData()), 0);
            break;
        case Disk::sourceOnly:
            break;
        case Disk::bothNames:
            ASSERT_EQ(::link(source.constData(), target.constData()), 0);
            break;
        case Disk::neitherWithPlaceholder:
            // Moved away, not removed: a file made now could take a removed file's number.
            ASSERT_TRUE(QFile::rename(at("in/a.pdf"), at("a.pdf")));
            test::writeTree(dir.path(), {{"out/a.pdf", file("")}});
            break;
        case Disk::otherFileAtTarget:
            // Moved away, not removed: a file made now could take a removed file's number.
            ASSERT_TRUE(QFile::rename(at("in/a.pdf"), at("a.pdf")));
            test::writeTree(dir.path(), {{"out/a.pdf", file("other")}});
            break;
        }

        EXPECT_EQ(settle().size(), 1);
        EXPECT_EQ(QFile::exists(at("in/a.pdf")), c.atSource);
        EXPECT_EQ(QFile::exists(at("out/a.pdf")), c.atTarget);
        EXPECT_EQ(records().size(), c.recorded ? 1 : 0);
        EXPECT_TRUE(intents.openIntents().isEmpty());
        logs.clearAllLogs(kUser);
    }
}

// The step: one write stores the record and the intent before the rename, the intent goes with
// the next write, and a rename that fails takes its record back.
TEST_F(IntentRecoveryTest, MoveOnOneVolumeStoresItsRecordAheadAndClosesItsIntentWithTheNextWrite) {
    ActionExecutor executor;
    QList<OperationLog> handed;
    const auto store = [this, &handed](const OperationLog &record) {
        OperationLog stored = record;
        stored.uid = kUser;
        handed << stored;
        logs.addLog(stored);
    };
    Rule rule;
    rule.uuid = QStringLiteral("rule-1");
    ActionItem move;
    move.type = ActionType::moveFile;
    move.destination = at("out");
    {
        MoveHandlerMixin handler(executor, test::allowEverything, {}, &intents);
        const QString source = dir.write(QStringLiteral("in/a.pdf"), "abc");
        test::awaitTask(handler.handleMove(test::stepRequest(source, move, rule, store,
                                                             ExecutionContext::uiExecution(kUser)),
                                           false));
        ASSERT_EQ(handed.size(), 1);
        EXPECT_TRUE(handed[0].storedAhead);
        ASSERT_EQ(records().size(), 1);
        EXPECT_EQ(records()[0].id, handed[0].id);
        EXPECT_EQ(records()[0].targetPath, at("out/a.pdf"));
        EXPECT_EQ(intents.openIntents().size(), 1);

        // A file where the second move's folder should be: its rename fails.
        const QString second = dir.write(QStringLiteral("in/b.pdf"), "b");
        ActionItem blocked = move;
        blocked.destination = dir.write(QStringLiteral("blocked"), "a file");
        EXPECT_ANY_THROW(test::awaitTask(handler.handleMove(
            test::stepRequest(second, blocked, rule, store, ExecutionContext::uiExecution(kUser)), false)));
        EXPECT_TRUE(QFile::exists(second));
        EXPECT_TRUE(intents.openIntents().isEmpty());
        const QList<OperationLog> written = records();
        ASSERT_EQ(written.size(), 2);
        EXPECT_FALSE(written[0].success);
        EXPECT_EQ(written[0].sourcePath, second);
        EXPECT_TRUE(written[1].success);
    }
    // The last rename's intent goes when the repository does.
    const QString third = dir.write(QStringLiteral("in/c.pdf"), "c");
    {
        IntentRepository own{this->own.store()};
        MoveHandlerMixin handler(executor, test::allowEverything, {}, &own);
        test::awaitTask(handler.handleMove(
            test::stepRequest(third, move, rule, store, ExecutionContext::uiExecution(kUser)), false));
        EXPECT_EQ(own.openIntents().size(), 1);
    }
    EXPECT_TRUE(intents.openIntents().isEmpty());
}

// No write follows the last rename: its intent is closed on its own soon after, so a file the
// user then moves away by hand does not cost that finished move its record at the next start.
TEST_F(IntentRecoveryTest, LastRenameClosesItsIntentWhenIdleAndKeepsItsRecordAfterAHandMove) {
    ActionExecutor executor;
    const auto store = [this](const OperationLog &record) {
        OperationLog stored = record;
        stored.uid = kUser;
        logs.addLog(stored);
    };
    ActionItem move;
    move.type = ActionType::moveFile;
    move.destination = at("out");
    MoveHandlerMixin handler(executor, test::allowEverything, {}, &intents);
    for (const char *name : {"in/a.pdf", "in/b.pdf"}) {
        const QString source = dir.write(QString::fromLatin1(name), name);
        test::awaitTask(handler.handleMove(
            test::stepRequest(source, move, Rule{}, store, ExecutionContext::uiExecution(kUser)), false));
    }
    ASSERT_TRUE(test::waitUntil([this] { return intents.openIntents().isEmpty(); }));

    ASSERT_TRUE(QDir().mkpath(at("elsewhere")));
    ASSERT_TRUE(QFile::rename(at("out/b.pdf"), at("elsewhere/b.pdf")));
    EXPECT_TRUE(settle().isEmpty());
    const QList<OperationLog> kept = records();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].targetPath, at("out/b.pdf"));
    EXPECT_EQ(kept[1].targetPath, at("out/a.pdf"));
}

// While the store refuses writes (another program holds its lock), the close of a finished
// rename's intent and the withdrawal of a rename that failed wait in the store's late writes,
// and go through once it takes writes again, with no further write of the run to carry them.
TEST_F(IntentRecoveryTest, ClosesAndWithdrawalsTheStoreRefusedGoThroughOnceItTakesWritesAgain) {
    const auto renaming = [this](const char *source, const char *target) {
        FileIntent made = intent(FileIntent::kMove, source, target, nullptr);
        made.phase = QString::fromLatin1(FileIntent::kRenaming);
        return made;
    };
    const auto recordOf = [this](const char *source, const char *target) {
        OperationLog record;
        record.uid = kUser;
        record.actionType = ActionType::moveFile;
        record.sourcePath = at(source);
        record.targetPath = at(target);
        return record;
    };
    const std::unique_ptr<Store> holder = own.store().anotherConnection();
    {
        IntentRepository run{own.store()};
        FileIntent done = renaming("in/a.pdf", "out/a.pdf");
        OperationLog doneRecord = recordOf("in/a.pdf", "out/a.pdf");
        const int64_t doneId = run.openWithRecord(done, doneRecord);
        FileIntent failed = renaming("in/b.pdf", "out/b.pdf");
        OperationLog failedRecord = recordOf("in/b.pdf", "out/b.pdf");
        const int64_t failedId = run.openWithRecord(failed, failedRecord);

        holder->connection().exec("BEGIN IMMEDIATE");
        run.closeWithNextWrite(doneId);
        run.withdrawOrLater(failedId, failedRecord.id);
    }
    EXPECT_EQ(intents.openIntents().size(), 2);
    holder->connection().exec("COMMIT");

    EXPECT_TRUE(test::waitUntil([this] { return intents.openIntents().isEmpty(); }, 10000));
    const QList<OperationLog> kept = records();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].targetPath, at("out/a.pdf"));
}

// A late write refused for a lasting cause (here a trigger; a constraint or a damaged page alike)
// is set aside and holds back none queued after it; the rename it was to settle keeps its intent
// open, and the next start's recovery pass settles it.
TEST_F(IntentRecoveryTest, ALateWriteRefusedForAnotherCauseIsSetAsideAndSettledAtTheNextStart) {
    test::writeTree(dir.path(), {{"in", test::folder()}, {"out/a.pdf", file("abc")}});
    const auto openRenaming = [this](IntentRepository &run, const char *source, const char *target) {
        FileIntent renaming = intent(FileIntent::kMove, source, target, nullptr);
        renaming.phase = QString::fromLatin1(FileIntent::kRenaming);
        OperationLog record = OperationLog::ofStep(Rule{}, ActionType::moveFile, at(source));
        record.uid = kUser;
        record.targetPath = at(target);
        return std::pair{run.openWithRecord(renaming, record), record.id};
    };
    const std::unique_ptr<Store> holder = own.store().anotherConnection();
    IntentRepository run{own.store()};
    const int64_t doneId = openRenaming(run, "in/a.pdf", "out/a.pdf").first;
    const auto [failedId, failedRecordId] = openRenaming(run, "in/b.pdf", "out/b.pdf");
    own.store().connection().exec("CREATE TRIGGER refuse_close BEFORE DELETE ON \"FileIntent\" WHEN OLD.id = " +
                                  std::to_string(doneId) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    holder->connection().exec("BEGIN IMMEDIATE");
    // The busy store queues the close of the done rename, then the withdrawal of the failed one.
    {
        IntentRepository closing{own.store()};
        closing.closeWithNextWrite(doneId);
    }
    run.withdrawOrLater(failedId, failedRecordId);
    holder->connection().exec("COMMIT");
    EXPECT_TRUE(test::waitUntil([this] { return intents.openIntents().size() == 1; }, 2000));
    ASSERT_EQ(intents.openIntents().size(), 1);
    EXPECT_EQ(intents.openIntents()[0].id, doneId);

    own.store().connection().exec("DROP TRIGGER refuse_close");
    Store restarted(DatabaseService::databaseFilePath(own.dataFolder()));
    EXPECT_EQ(IntentRecovery(restarted).settleOpenIntents().size(), 1);
    EXPECT_TRUE(intents.openIntents().isEmpty());
    const QList<OperationLog> kept = records();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].targetPath, at("out/a.pdf"));
}

// An archive placed under its name whose record was not written yet: a whole one is recorded
// (its source removed when the step was to), a broken one removed with the source kept.
TEST_F(IntentRecoveryTest, ArchivePlacedBeforeItsRecordIsRecordedWhenWholeAndRemovedWhenBroken) {
    struct Case {
        const char *message;
        bool whole;
        FileTree after;
        bool recorded;
    };
    const Case cases[] = {
        {"format=zip", true, {{"a.pdf", file("abc")}}, true},
        {"format=zip, cleanup=true", true, {}, true},
        {"format=zip, cleanup=true", false, {{"a.pdf", file("abc")}}, false},
    };
    for (const Case &c : cases) {
        QDir(dir.path()).removeRecursively();
        test::writeTree(dir.path(), {{"a.pdf", file("abc")}});
        if (c.whole) {
            writeZip("a.zip", "a.pdf", "abc");
        } else {
            dir.write(QStringLiteral("a.zip"), "PK\x03\x04 cut short");
        }
        FileIntent compress = intent(FileIntent::kCompress, "a.pdf", "a.zip", ".quillmarsh-zip-1.zip.part");
        compress.phase = QString::fromLatin1(FileIntent::kRenaming);
        compress.detail = at("a.zip");
        compress.message = QString::fromLatin1(c.message);
        intents.open(compress);

        EXPECT_EQ(settle().size(), 1);
        FileTree after = c.after;
        if (c.whole) {
            after.erase(QStringLiteral("a.zip"));
            EXPECT_TRUE(QFile::exists(at("a.zip")));
            QFile::remove(at("a.zip"));
        }
        EXPECT_TRUE(treeIs(dir.path(), after)) << c.message;
        const QList<OperationLog> written = records();
        ASSERT_EQ(written.size(), c.recorded ? 1 : 0);
        if (c.recorded) {
            EXPECT_EQ(written[0].actionType, ActionType::compress);
            EXPECT_EQ(written[0].targetPath, at("a.zip"));
            EXPECT_EQ(written[0].message, QString::fromLatin1(c.message));
        }
        EXPECT_TRUE(intents.openIntents().isEmpty());
        logs.clearAllLogs(kUser);
    }
}

// An extraction into deep/er/a made deep/ and deep/er/ on its way: they go with its unfinished
// folder, unless something else is in them now.
TEST_F(IntentRecoveryTest, FoldersAnUnfinishedExtractionMadeGoWhenEmpty) {
    struct Case {
        FileTree before;
        FileTree after;
    };
    const Case cases[] = {
        {{{"a.zip", file("zip")}, {"deep/er/.quillmarsh-unzip-1/x.txt", file("x")}}, {{"a.zip", file("zip")}}},
        {{{"a.zip", file("zip")}, {"deep/mine.txt", file("m")}, {"deep/er/.quillmarsh-unzip-1/x.txt", file("x")}},
         {{"a.zip", file("zip")}, {"deep/mine.txt", file("m")}}},
    };
    for (const Case &c : cases) {
        QDir(dir.path()).removeRecursively();
        test::writeTree(dir.path(), c.before);
        FileIntent extraction = intent(FileIntent::kExtraction, "a.zip", "deep/er/a", "deep/er/.quillmarsh-unzip-1");
        extraction.createdFolder = at("deep");
        intents.open(extraction);
        EXPECT_EQ(settle().size(), 1);
        EXPECT_TRUE(treeIs(dir.path(), c.after));
        EXPECT_TRUE(intents.openIntents().isEmpty());
    }
}

// Undos of a copy, a compression and an extraction cut short: finished (the record marked
// undone) once past their point of no return, else left as the record says.
TEST_F(IntentRecoveryTest, InterruptedUndosOfCopiesArchivesAndExtractionsAreSettledFromTheDisk) {
    struct Case {
        const char *name;
        ActionType type;
        const char *kind;
        const char *phase;
        const char *from;
        const char *to;
        const char *temporary;
        FileTree before;
        FileTree after;
        std::optional<QString> undoneMessage;
    };
    const Case cases[] = {
        {"copy still there", ActionType::copyFile, FileIntent::kUndoCopy, FileIntent::kCopying, "b/a.pdf", "", nullptr,
         {{"a.pdf", file("abc")}, {"b/a.pdf", file("abc")}}, {{"a.pdf", file("abc")}, {"b/a.pdf", file("abc")}},
         std::nullopt},
        {"copy gone", ActionType::copyFile, FileIntent::kUndoCopy, FileIntent::kCopying, "b/a.pdf", "", nullptr,
         {{"a.pdf", file("abc")}, {"b", test::folder()}}, {{"a.pdf", file("abc")}, {"b", test::folder()}},
         u"撤销操作: copyFile → Deleted copy: a.pdf"_qs},
        {"archive still there", ActionType::compress, FileIntent::kUndoCompress, FileIntent::kCopying, "a.zip", "",
         nullptr, {{"a.pdf", file("abc")}, {"a.zip", file("zip")}}, {{"a.pdf", file("abc")}, {"a.zip", file("zip")}},
         std::nullopt},
        {"archive deleted", ActionType::compress, FileIntent::kUndoCompress, FileIntent::kCopying, "a.zip", "",
         nullptr, {{"a.pdf", file("abc")}}, {{"a.pdf", file("abc")}},
         u"撤销操作: compress → Deleted archive: a.zip"_qs},
        {"original unpacked in part", ActionType::compress, FileIntent::kUndoCompress, FileIntent::kCopying, "a.zip",
         "a.pdf", ".quillmarsh-undo-1", {{"a.zip", file("zip")}, {".quillmarsh-undo-1/a.pdf", file("a")}},
         {{"a.zip", file("zip")}}, std::nullopt},
        {"original unpacked whole", ActionType::compress, FileIntent::kUndoCompress, FileIntent::kPlaced, "a.zip",
         "a.pdf", ".quillmarsh-undo-1", {{"a.zip", file("zip")}, {".quillmarsh-undo-1/a.pdf", file("abc")}},
         {{"a.pdf", file("abc")}}, u"撤销操作: compress → Restored original file and deleted archive: a.pdf"_qs},
        {"extraction folder not yet renamed", ActionType::unzip, FileIntent::kUndoExtraction, FileIntent::kCopying,
         "a", "", ".quillmarsh-undo-1", {{"a.zip", file("zip")}, {"a/x.txt", file("x")}},
         {{"a.zip", file("zip")}, {"a/x.txt", file("x")}}, std::nullopt},
        {"extraction folder renamed away", ActionType::unzip, FileIntent::kUndoExtraction, FileIntent::kCopying, "a",
         "", ".quillmarsh-undo-1", {{"a.zip", file("zip")}, {".quillmarsh-undo-1/x.txt", file("x")}},
         {{"a.zip", file("zip")}}, u"撤销操作: unzip → Deleted unzip folder: a"_qs},
    };
    for (const Case &c : cases) {
        QDir(dir.path()).removeRecursively();
        test::writeTree(dir.path(), c.before);
        const OperationLog record = storedRecord(c.type, "a.pdf", c.from);
        FileIntent undo = intent(c.kind, c.from, c.to, c.temporary);
        undo.phase = QString::fromLatin1(c.phase);
        if (QByteArray(c.to).isEmpty()) {
            undo.targetPath.clear();
        }
        undo.logId = record.id;
        intents.open(undo);

        EXPECT_EQ(settle().size(), 1) << c.name;
        EXPECT_TRUE(treeIs(dir.path(), c.after)) << c.name;
        const OperationLog after = logs.getLogsByIds({record.id}, kUser).value(0);
        EXPECT_EQ(after.undone, c.undoneMessage.has_value()) << c.name;
        if (c.undoneMessage) {
            EXPECT_EQ(after.message, *c.undoneMessage) << c.name;
        }
        EXPECT_TRUE(intents.openIntents().isEmpty()) << c.name;
        logs.clearAllLogs(kUser);
    }
}

// The undo of a merge cut short after the user's x.txt came back from the trash: running it
// again takes out what is left of the archive's items and never the restored file.
TEST_F(IntentRecoveryTest, InterruptedUndoOfAMergeFinishesWithoutTouchingRestoredFiles) {
    test::writeTree(dir.path(), {{"a.zip", file("zip")},
                                 {"a/keep.txt", file("keep")},
                                 {"a/x.txt", file("user x")},
                                 {"a/new.txt", file("archive new")}});
    const std::optional<QString> trashedX = platform::Trash::moveToTrash(at("a/x.txt"));
    ASSERT_TRUE(trashedX);
    dir.write(QStringLiteral("a/x.txt"), "archive x");
    // y.txt: the user's original is back already, its trash item gone.
    const QString undoMeta = QString::fromStdString(
        nlohmann::json{{"folderExisted", true},
                       {"created", {"new.txt", "x.txt", "y.txt"}},
                       {"replaced",
                        {{{"path", "x.txt"}, {"trash", trashedX->toStdString()}},
                         {{"path", "y.txt"}, {"trash", (dir.path() + "/gone").toStdString()}}}}}
            .dump());
    dir.write(QStringLiteral("a/y.txt"), "user y");
    const OperationLog record = storedRecord(ActionType::unzip, "a.zip", "a", undoMeta);
    FileIntent undo = intent(FileIntent::kUndoExtraction, "a", "", nullptr);
    undo.targetPath.clear();
    undo.detail = undoMeta;
    undo.logId = record.id;
    intents.open(undo);

    EXPECT_EQ(settle().size(), 1);
    EXPECT_TRUE(treeIs(dir.path(), {{"a.zip", file("zip")},
                                    {"a/keep.txt", file("keep")},
                                    {"a/x.txt", file("user x")},
                                    {"a/y.txt", file("user y")}}));
    EXPECT_TRUE(logs.getLogsByIds({record.id}, kUser).value(0).undone);
    EXPECT_TRUE(intents.openIntents().isEmpty());
}

} // namespace
} // namespace quillmarsh
