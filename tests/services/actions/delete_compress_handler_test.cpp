/*
 * Takes files and folders through delete and compress steps, then checks the disk, the logged
 * record and, for compress, the undo made from that record. What a step may do depends on the
 * confirmations in its request, and a missing one surfaces as ActionError. steps.records collects
 * what the steps log, so its last element belongs to the latest successful step and is what undo
 * receives. The tests cover the trash, permanent deletion and the fallback between them, and
 * compression with and without removal of the source.
 */
#include "platform/zip_reader.h"
#include "services/actions/action_error.h"
#include "services/actions/action_executor.h"
#include "services/actions/delete_compress_handler_mixin.h"
#include "services/actions/step_request_fixture.h"
#include "support/archive_fixtures.h"
#include "support/await_task.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace quillmarsh;
using quillmarsh::test::awaitTask;
using quillmarsh::test::readFile;
using quillmarsh::test::TempFolder;

namespace {

struct DeleteCompress : ::testing::Test {
    ActionExecutor executor;
    // Must stay below executor, which it is built from: members are initialised in the order of
    // their declaration. The protection passed in allows every path, so refusals here come from
    // the flags or from the file system.
    DeleteCompressHandlerMixin handlers{executor, test::allowEverything};
    test::StepFixture steps;
    TempFolder temp;

    // Sets just the two delete flags. The others keep their defaults, so a test that wants the
    // recycle fallback has to switch it on itself.
    McpExecutionConfirmations grant(bool destructive, bool permanent) {
        McpExecutionConfirmations granted;
        granted.allow_destructive = destructive;
        granted.allow_permanent_delete = permanent;
        return granted;
    }
    // Runs the task to its end and answers the message of an ActionError, or a null string if none
    // was thrown. An empty answer therefore means success.
    QString errorOf(QCoro::Task<ActionResult> task) {
        try {
            awaitTask(std::move(task));
        } catch (const ActionError &error) {
            return error.message();
        }
        return {};
    }
};

} // namespace

TEST_F(DeleteCompress, DeleteObeysTheFlagsInOrder) {
    struct Case {
        const char *params;
        bool destructive, permanent;
        const char *error;
    };
    // The first case lacks both flags and gets the message about allow_destructive, which shows
    // that this flag is checked first. With it granted, the second case reaches the check for
    // permanent deletion. The third shows that a delete without a mode needs allow_destructive
    // too.
    const Case cases[] = {
        {R"({"mode":"permanent"})", false, true, "MCP Policy Denied: delete action requires allow_destructive=true"},
        {R"({"mode":"permanent"})", true, false,
         "MCP Policy Denied: permanent delete requires allow_permanent_delete=true"},
        {"{}", false, false, "MCP Policy Denied: delete action requires allow_destructive=true"},
    };
    for (const Case &c : cases) {
        const QString folder = temp.mkdir("keep");
        temp.write("keep/f.txt", "x");
        const QString error =
            errorOf(handlers.runStep(steps.request(folder, ActionType::deleteFile, c.params, grant(c.destructive, c.permanent))));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(QFileInfo::exists(temp.file("keep/f.txt")));
    }
    // None of the three refusals was logged, so the single record counted further down belongs to
    // the delete that succeeded.
    EXPECT_TRUE(steps.records->empty());

    const QString folder = temp.mkdir("gone");
    temp.write("gone/sub/f.txt", "x");
    const ActionResult result = awaitTask(
        handlers.runStep(steps.request(folder, ActionType::deleteFile, R"({"mode":"permanent"})", grant(true, true))));
    EXPECT_FALSE(result.resultPath);
    EXPECT_FALSE(QFileInfo::exists(folder));
    ASSERT_EQ(steps.records->size(), 1u);
    EXPECT_EQ(steps.records->back().message, "Permanent delete");

    const QString file = temp.write("trash-me.txt", "x");
    // Without a mode the file goes to the trash, so allow_permanent_delete can stay off.
    awaitTask(handlers.runStep(steps.request(file, ActionType::deleteFile, "{}", grant(true, false))));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(steps.records->back().message, "Moved to recycle bin");
}

TEST_F(DeleteCompress, ARefusingTrashDeletesForGoodOnlyUnderTheFallbackFlag) {
    // The home trash cannot be set up while a plain file holds its name.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    QDir(trash).removeRecursively();
    // Opening for writing creates the file. The temporary QFile closes at the end of the
    // statement, but the file stays and blocks the name.
    ASSERT_TRUE(QFile(trash).open(QIODevice::WriteOnly));
    McpExecutionConfirmations granted = grant(true, false);

    const QString file = temp.write("a.txt", "x");
    // Without the fallback flag the step fails and leaves the file where it is.
    EXPECT_EQ(errorOf(handlers.runStep(steps.request(file, ActionType::deleteFile, "{}", granted))),
              "Failed to move to recycle bin");
    EXPECT_TRUE(QFileInfo::exists(file));

    granted.allow_recycle_fallback = true;
    // A fallback that cannot delete is a failure, never a record of a delete.
    const QString undeletable = "/proc/self/comm";
    EXPECT_FALSE(errorOf(handlers.runStep(steps.request(undeletable, ActionType::deleteFile, "{}", granted))).isEmpty());
    EXPECT_TRUE(steps.records->empty());

    awaitTask(handlers.runStep(steps.request(file, ActionType::deleteFile, "{}", granted)));
    EXPECT_FALSE(QFileInfo::exists(file));
    ASSERT_EQ(steps.records->size(), 1u);
    EXPECT_EQ(steps.records->back().message, "Recycle bin failed, permanently deleted");
    // Frees the name again, so that later tests in this process can use the trash.
    QFile::remove(trash);
}

TEST_F(DeleteCompress, CompressNamesTheArchiveAndLogsTheFormat) {
    const QString report = temp.write("report.pdf", "pdf");
    temp.write("report.zip", "other");
    temp.write("report(1).zip", "other");
    const ActionResult result =
        awaitTask(handlers.runStep(steps.request(report, ActionType::compress, R"({"format":"gzip"})")));
    // report.zip and report(1).zip are taken, so the first free name is report(2).zip and neither
    // existing file is overwritten. A zip is written although gzip was asked for, and the log
    // message keeps both.
    EXPECT_EQ(result.resultPath, temp.file("report(2).zip"));
    EXPECT_EQ(readFile(temp.file("report.zip")), "other");
    ASSERT_EQ(steps.records->size(), 1u);
    EXPECT_EQ(steps.records->back().message, "legacyFormat=gzip, format=zip");
    EXPECT_TRUE(executor.loopFuse().fingerprintCount() > 0);
    // With no legacy format that part is left out, and the cleanup part appears only when cleanup
    // is on.
    EXPECT_EQ(DeleteCompressHandlerMixin::_buildCompressLogMessage(true, "zip", std::nullopt), "format=zip, cleanup=true");
}

TEST_F(DeleteCompress, CleanupNeedsItsFlagAndUndoRestoresASingleFile) {
    const QString report = temp.write("report.pdf", "pdf body");
    // The flag is checked only after the archive has been written: the refusal leaves the source
    // and a finished report.zip side by side.
    EXPECT_EQ(errorOf(handlers.runStep(steps.request(report, ActionType::compress, R"({"cleanup":true})",
                                                     grant(false, false)))),
              "MCP Policy Denied: deleting source after compress requires allow_destructive=true");
    EXPECT_TRUE(QFileInfo::exists(report));
    EXPECT_TRUE(QFileInfo::exists(temp.file("report.zip")));
    // Frees the name, or the next run would write report(1).zip and the check on report.zip after
    // the undo would look at the wrong file.
    QFile::remove(temp.file("report.zip"));

    awaitTask(handlers.runStep(steps.request(report, ActionType::compress, R"({"cleanup":true})")));
    EXPECT_FALSE(QFileInfo::exists(report));
    // The source is gone by now, so the undo has to unpack it from the archive before deleting the
    // archive.
    const UndoResult undone = awaitTask(handlers.undo(steps.records->back()));
    EXPECT_TRUE(undone.success) << undone.resultMessage.toStdString();
    EXPECT_EQ(undone.resultMessage, "Restored original file and deleted archive: report.pdf");
    EXPECT_EQ(readFile(report), "pdf body");
    EXPECT_FALSE(QFileInfo::exists(temp.file("report.zip")));
}

TEST_F(DeleteCompress, UndoOfAFolderWithCleanupFailsAndKeepsTheArchive) {
    const QString photos = temp.mkdir("Photos");
    temp.write("Photos/a.jpg", "a");
    temp.write("Photos/sub/b.jpg", "b");
    awaitTask(handlers.runStep(steps.request(photos, ActionType::compress, R"({"cleanup":true})")));
    EXPECT_FALSE(QFileInfo::exists(photos));
    const OperationLog record = steps.records->back();
    platform::ZipReader reader(readFile(*record.targetPath));
    QStringList names;
    for (const auto &entry : reader.entries()) {
        names.append(entry.name);
    }
    // Entry names start with the name of the folder. The subfolder has an entry of its own, the
    // top folder has none.
    EXPECT_EQ(names, (QStringList{"Photos/a.jpg", "Photos/sub/", "Photos/sub/b.jpg"}));

    const UndoResult undone = awaitTask(handlers.undo(record));
    EXPECT_FALSE(undone.success);
    EXPECT_TRUE(undone.resultMessage.startsWith("Undo compress failed: "));
    // After the cleanup this archive is the only copy of the folder, so a failed undo must not
    // delete it.
    EXPECT_TRUE(QFileInfo::exists(*record.targetPath));
    // Nothing half unpacked is left beside it.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Photos.zip"});
}

// The source was never removed, so there is nothing to unpack: the undo deletes the archive and
// leaves report.pdf untouched.
TEST_F(DeleteCompress, UndoWithoutCleanupOnlyDeletesTheArchive) {
    const QString report = temp.write("report.pdf", "pdf");
    awaitTask(handlers.runStep(steps.request(report, ActionType::compress, "{}")));
    const UndoResult undone = awaitTask(handlers.undo(steps.records->back()));
    EXPECT_EQ(undone.resultMessage, "Deleted archive: report.zip");
    EXPECT_FALSE(QFileInfo::exists(temp.file("report.zip")));
    EXPECT_EQ(readFile(report), "pdf");
}
