/*
 * Runs compress, unzip and delete steps as whole chains and checks what they leave on disk and in
 * the run log. Each chain starts from a file in a temporary folder, and the executor passes its
 * log records to a callback that stores them in the database. The tests then read the records
 * back, compare them with the folder's contents and, in one case, feed them to undo. Log entries
 * are written, read and cleared under one user id, which has to stay the same in all three places.
 */
#include "data/repositories/log_repository.h"
#include "data/store_fixture.h"
#include "platform/zip_writer.h"
#include "services/actions/action_error.h"
#include "services/actions/action_executor.h"
#include "services/actions/mcp_execution_confirmations.h"
#include "services/actions/step_request_fixture.h"
#include "support/await_task.h"
#include "support/file_tree.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillmarsh;
using quillmarsh::test::awaitTask;
using quillmarsh::test::file;
using quillmarsh::test::readFile;
using quillmarsh::test::treeIs;

namespace {

ActionItem step(ActionType type, const QString &params = QStringLiteral("{}")) {
    ActionItem action;
    action.type = type;
    action.params = params;
    return action;
}

// Archive chains through the executor with the product's own handler groups, every record
// going into the run log of a real database file.
struct ArchiveChain : ::testing::Test {
    // Members are built in this order and destroyed in reverse, so the store must be declared
    // before the repository that is constructed from it.
    test::OpenStore open;
    test::TempFolder temp;
    LogRepository logs{open.store()};
    ActionExecutor executor;
    Rule rule = test::makeRule(QStringLiteral("rule-archive"), QStringLiteral("u-1"));

    ArchiveChain() { installBuiltInStepHandlers(executor, test::allowEverything); }

    // Returns the path the chain ends with, which need not be the one it began with. All
    // confirmations are granted unless a test passes fewer. The callback receives a const record,
    // so a copy is made for addLog to work on.
    QString run(const QString &path, const QList<ActionItem> &actions,
                McpExecutionConfirmations granted = McpExecutionConfirmations::all()) {
        const LogCallback store = [this](const OperationLog &record) {
            OperationLog stored = record;
            logs.addLog(stored);
        };
        const ExecutionContext context = ExecutionContext::normal(granted, QStringLiteral("u-1"));
        return awaitTask(executor.executeChainWithContext(path, actions, rule, store, context));
    }

    // The stored records, oldest first.
    QList<OperationLog> stored() {
        // The repository lists the newest record first and at most 50 here, so the list is
        // reversed to let tests index records in the order the steps ran.
        QList<OperationLog> records = logs.getLogs(50, QStringLiteral("u-1"));
        std::reverse(records.begin(), records.end());
        return records;
    }

    // The packed files come from "src", outside "in", so checks on "in" see just the archive and
    // what the steps make of it. The folder is created here because the looping tests remove it
    // between cases.
    QString photosZip() {
        const QString archive = temp.file("in/photos.zip");
        QDir().mkpath(temp.file("in"));
        platform::ZipWriter writer(archive);
        writer.addFile(temp.write("src/a.jpg", "aaa"), QStringLiteral("a.jpg"));
        writer.addFile(temp.write("src/b.jpg", "bbb"), QStringLiteral("sub/b.jpg"));
        writer.close();
        return archive;
    }
};

} // namespace

TEST_F(ArchiveChain, CompressWithCleanupThenUnzipAndUndoBothFromTheStoredRecords) {
    const QString report = temp.write("in/report.txt", "quarterly figures");
    const QString archive = temp.file("in/report.zip");

    // Cleanup deletes the report once it is packed, so the chain's current file becomes
    // "report.zip". The unzip works on that archive and hands it on, which makes it the final
    // path.
    EXPECT_EQ(run(report, {step(ActionType::compress, R"({"cleanup":true})"), step(ActionType::unzip)}),
              archive);

    // The archive is compared with its own bytes, so this line checks that it exists under that
    // name and that nothing else lies beside it, not what it contains.
    EXPECT_TRUE(treeIs(temp.file("in"), {{"report.zip", file(readFile(archive))},
                                         {"report/report.txt", file("quarterly figures")}}));
    const QList<OperationLog> records = stored();
    // This must be an ASSERT, since the lines below index both records.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].actionType, ActionType::compress);
    EXPECT_EQ(records[0].sourcePath, report);
    EXPECT_EQ(records[0].targetPath, archive);
    EXPECT_EQ(records[0].message, QString("format=zip, cleanup=true"));
    EXPECT_EQ(records[1].actionType, ActionType::unzip);
    EXPECT_EQ(records[1].sourcePath, archive);
    EXPECT_EQ(records[1].targetPath, temp.file("in/report"));
    for (const OperationLog &record : records) {
        EXPECT_TRUE(record.success);
        EXPECT_EQ(record.ruleUuid, "rule-archive");
    }

    // Undone last to first, as a rollback does.
    const UndoResult unzipped = awaitTask(executor.undoOperation(records[1]));
    EXPECT_TRUE(unzipped.success) << unzipped.resultMessage.toStdString();
    EXPECT_FALSE(QFileInfo::exists(temp.file("in/report")));
    // Undoing the compress brings back the deleted source and removes the archive, as the tree
    // check below shows. It works from the record read out of the database, so the stored fields
    // must be enough for an undo.
    const UndoResult compressed = awaitTask(executor.undoOperation(records[0]));
    EXPECT_TRUE(compressed.success) << compressed.resultMessage.toStdString();
    EXPECT_EQ(compressed.restoredPath, report);
    EXPECT_TRUE(treeIs(temp.file("in"), {{"report.txt", file("quarterly figures")}}));
}

// Both cases must leave the same files and two records. In the second, the unzip has already
// deleted the archive and the chain stops there, so the following delete step adds no third
// record. The returned path is the archive's even though the file is gone.
TEST_F(ArchiveChain, UnzipHandsTheArchiveOnSoTheNextDeleteRemovesIt) {
    const struct {
        const char *name;
        QList<ActionItem> actions;
        QStringList messages; // of the stored records, oldest first
    } cases[] = {
        {"a delete step after the unzip",
         {step(ActionType::unzip), step(ActionType::deleteFile, R"({"mode":"permanent"})")},
         {"", "Permanent delete"}},
        // The unzip that deletes its own archive records that deletion itself.
        {"the unzip's own post action",
         {step(ActionType::unzip, R"({"postAction":"delete"})"),
          step(ActionType::deleteFile, R"({"mode":"permanent"})")},
         {"", "Deleted source archive after successful unzip"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives for the whole test, so records and files from the previous case have
        // to be cleared or they would be counted again.
        logs.clearAllLogs(QStringLiteral("u-1"));
        QDir(temp.file("in")).removeRecursively();
        const QString archive = photosZip();

        EXPECT_EQ(run(archive, c.actions), archive);

        EXPECT_TRUE(treeIs(temp.file("in"), {{"photos/a.jpg", file("aaa")}, {"photos/sub/b.jpg", file("bbb")}}));
        const QList<OperationLog> records = stored();
        ASSERT_EQ(records.size(), c.messages.size());
        EXPECT_EQ(records[0].actionType, ActionType::unzip);
        for (qsizetype i = 0; i < records.size(); ++i) {
            EXPECT_TRUE(records[i].success);
            EXPECT_EQ(records[i].sourcePath, archive);
            // A record without a message is read as an empty string, which is what the first entry
            // of each case expects.
            EXPECT_EQ(records[i].message.value_or(QString()), c.messages[i]);
        }
    }
}

TEST_F(ArchiveChain, ARefusedCleanupStopsTheChainAndKeepsTheSource) {
    // Overwriting is granted but destructive work is not, so the first step can do its main job
    // and is refused only when it wants to delete its source.
    McpExecutionConfirmations overwriteOnly;
    overwriteOnly.allow_overwrite = true;
    const struct {
        const char *name;
        ActionItem first;
        QString sourceName;
        QString made;      // what the first step made before it was refused
        bool stepRecorded; // the step's own success record precedes the chain's failure record
        // The two steps differ in when they log. Unzip records its success before the refused
        // deletion, giving two records; compress is refused before any success record, giving only
        // the failure. Compressing "photos.zip" aims at that same name, which is taken, hence
        // "photos(1).zip".
        QString error;
    } cases[] = {
        {"unzip", step(ActionType::unzip, R"({"postAction":"delete"})"), "photos.zip", "photos/a.jpg", true,
         "Exception: MCP Policy Denied: deleting source after unzip requires allow_destructive=true"},
        {"compress", step(ActionType::compress, R"({"cleanup":true})"), "photos.zip", "photos(1).zip", false,
         "Exception: MCP Policy Denied: deleting source after compress requires allow_destructive=true"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        logs.clearAllLogs(QStringLiteral("u-1"));
        QDir(temp.file("in")).removeRecursively();
        const QString source = photosZip();
        // The bytes are read before the run so that the source can be shown to be untouched, not
        // merely present.
        const QByteArray bytes = readFile(source);

        // The compress after the refused step would write another archive beside it.
        EXPECT_THROW(run(source, {c.first, step(ActionType::compress)}, overwriteOnly), McpPolicyDeniedError);

        EXPECT_EQ(readFile(source), bytes);
        EXPECT_TRUE(QFileInfo::exists(temp.file("in/" + c.made)));
        // Two entries are the source and the first step's output. Had the second compress run, its
        // archive would have been a third.
        EXPECT_EQ(
            QDir(temp.file("in")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
            2);
        const QList<OperationLog> records = stored();
        // The check has to abort the test on an empty list, because last() needs at least one
        // record.
        ASSERT_FALSE(records.isEmpty());
        const OperationLog &failure = records.last();
        EXPECT_FALSE(failure.success);
        EXPECT_EQ(failure.actionType, c.first.type);
        EXPECT_EQ(failure.sourcePath, source);
        EXPECT_EQ(failure.errorMessage, c.error);
        ASSERT_EQ(records.size(), c.stepRecorded ? 2 : 1);
        if (c.stepRecorded) {
            EXPECT_TRUE(records[0].success);
            EXPECT_EQ(records[0].actionType, c.first.type);
        }
    }
}
