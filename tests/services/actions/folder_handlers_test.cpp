/*
 * Runs the steps that create a folder and that clear out empty ones, through the handler's
 * `runStep`. Both act on a folder beside or apart from the processed file and hand that file's
 * path on unchanged to the next step. The tests tell three outcomes apart: a step that is skipped
 * without a record, one that is refused with an error, and one that fails and leaves a failed
 * record. The two kinds of step differ in whether such a failure also raises an error.
 */
#include "services/actions/misc_handler_mixin.h"

#include "services/actions/file_step_fixture.h"
#include "support/await_task.h"

#include <QDir>

namespace quillmarsh {
namespace {

using test::FileStepFixture;

class FolderHandlersTest : public FileStepFixture {
protected:
    MiscHandlerMixin handler{executor, protection()};

    QString run(const QString &path, const ActionItem &item,
                ExecutionContext context = ExecutionContext::uiExecution(std::nullopt)) {
        // A missing result path becomes an empty string, so comparing with the file's path also
        // shows that a path was handed on.
        return test::awaitTask(handler.runStep(request(path, item, context))).resultPath.value_or(QString());
    }
};

TEST_F(FolderHandlersTest, CreateDirMakesTheFolderOnce) {
    const QString file = dir.write("a.txt");
    // With neither destination nor parameters there is no folder to make, and the step passes
    // without a record.
    EXPECT_EQ(run(file, action(ActionType::createDir)), file);
    EXPECT_TRUE(records.empty());

    const ActionItem item = action(ActionType::createDir, dir.file("new/deep"));
    EXPECT_EQ(run(file, item), file);
    EXPECT_TRUE(QDir(dir.file("new/deep")).exists());
    run(file, item);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, u"Directory created"_qs);
    EXPECT_EQ(records[0].targetPath, dir.file("new/deep"));
    EXPECT_EQ(records[0].sourcePath, file);
    EXPECT_EQ(records[1].message, u"Directory already exists, skipped"_qs);
    EXPECT_TRUE(records[1].success);
}

TEST_F(FolderHandlersTest, CreateDirExpandsItsFolderForTheProcessedFile) {
    const QString file = dir.write("inbox/a.txt");
    const QString base = dir.mkdir("base");
    // The placeholder takes the name of the folder holding the file, so inbox/a.txt gives
    // in-inbox.
    run(file, action(ActionType::createDir, std::nullopt,
                     QStringLiteral(R"({"basePath":"%1","folderName":"in-{ParentDir}"})").arg(base)));
    EXPECT_TRUE(QDir(base + u"/in-inbox"_qs).exists());

    // The destination the rule editor stores, base and name joined, is expanded the same way.
    run(file, action(ActionType::createDir, base + u"/{Extension}/{FileName}"_qs));
    // The extension comes without its dot and the file name without its extension: a.txt gives txt
    // and a.
    EXPECT_TRUE(QDir(base + u"/txt/a"_qs).exists());
    EXPECT_FALSE(QDir(base + u"/{Extension}"_qs).exists());

    EXPECT_EQ(failureOf(handler.runStep(request(
                  file, action(ActionType::createDir, std::nullopt,
                               QStringLiteral(R"({"basePath":"%1","folderName":"../out"})").arg(base))))),
              u"subPath 不能包含上级目录"_qs);
    EXPECT_FALSE(QDir(dir.file("out")).exists());
}

TEST_F(FolderHandlersTest, CreateDirFailuresAreRecordedOrRefused) {
    const QString file = dir.write("a.txt");
    blocked.insert(dir.file("guarded"));
    // The protection check refuses before anything is attempted, so the error is raised and no
    // record is written.
    EXPECT_EQ(failureOf(handler.runStep(request(file, action(ActionType::createDir, dir.file("guarded"))))),
              u"Watchdog blocked: target path is system-protected - "_qs + dir.file("guarded"));
    EXPECT_TRUE(records.empty());

    // A file holds the name of a folder to be made.
    EXPECT_FALSE(failureOf(handler.runStep(request(file, action(ActionType::createDir, file + u"/sub"_qs))))
                     .isEmpty());
    // Unlike the refusal above, an attempt that fails on disk is both raised and recorded.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].success);
    EXPECT_EQ(records[0].message, u"Create directory failed"_qs);
}

TEST_F(FolderHandlersTest, VacuumCountsRemovedFoldersAndKeepsItsOwn) {
    const QString file = dir.write("a/file.txt");
    dir.mkdir("a/b/c");
    // Without a destination the step works on the folder of the processed file, here a, and
    // removes b and c.
    EXPECT_EQ(run(file, action(ActionType::vacuumDir)), file);
    EXPECT_TRUE(QDir(dir.file("a")).exists());
    EXPECT_FALSE(QDir(dir.file("a/b")).exists());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sourcePath, dir.file("a"));
    EXPECT_EQ(records[0].message, u"Cleaned 2 empty directories"_qs);

    run(file, action(ActionType::vacuumDir, dir.file("a")));
    EXPECT_EQ(records.back().message, u"No empty directories found"_qs);
}

TEST_F(FolderHandlersTest, VacuumSkipsRootAndProtectedFoldersAndNeedsItsFlag) {
    const QString file = dir.write("a/file.txt");
    // This context does not allow destructive steps, yet no error is raised: the root and
    // protected folders are skipped before the permission is looked at.
    run(file, action(ActionType::vacuumDir, u"/"_qs), ExecutionContext::normal({}, std::nullopt));
    blocked.insert(dir.file("a"));
    run(file, action(ActionType::vacuumDir), ExecutionContext::normal({}, std::nullopt));
    EXPECT_TRUE(records.empty());

    blocked.clear();
    // With the folder no longer blocked, the same step gets as far as the permission check and is
    // refused there.
    EXPECT_EQ(failureOf(handler.runStep(
                  request(file, action(ActionType::vacuumDir), ExecutionContext::normal({}, std::nullopt)))),
              u"MCP Policy Denied: vacuum empty directories requires allow_destructive=true"_qs);
}

TEST_F(FolderHandlersTest, VacuumFailureIsRecordedAndTheChainGoesOn) {
    const QString file = dir.write("a.txt");
    // A failed vacuum does not raise, unlike a failed folder creation; the cause is found only in
    // the record's `errorMessage`.
    EXPECT_EQ(run(file, action(ActionType::vacuumDir, dir.file("missing"))), file);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].success);
    EXPECT_EQ(records[0].message, u"Vacuum empty directories failed"_qs);
    EXPECT_EQ(records[0].errorMessage, u"Exception: 根目录不存在: "_qs + dir.file("missing"));
}

} // namespace
} // namespace quillmarsh
