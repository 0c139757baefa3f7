/*
 * Drives the rename step of MiscHandlerMixin against real files in a scratch folder and checks
 * both the returned path and what is left on disk. A test writes a file, builds an action with
 * renaming() and runs it through rename(), or hands the task to failureOf() when a refusal is
 * expected. Completed renames land in the fixture's records, and the undo test feeds such a record
 * back to the same handler. Name building is covered by a parameter table, while counters,
 * conflicts and undo have tests of their own.
 */
#include "services/actions/misc_handler_mixin.h"

#include "platform/path_rules.h"
#include "services/actions/file_step_fixture.h"
#include "support/await_task.h"

#include <QDateTime>
#include <QFile>

namespace quillmarsh {
namespace {

using test::FileStepFixture;
using test::readFile;

class RenameTest : public FileStepFixture {
protected:
    // Uses the base fixture's executor, so the loop-fuse marks of a rename can be read back
    // through executor afterwards. Each test gets a fresh fixture, which is why exact counts of
    // records and fingerprints hold.
    MiscHandlerMixin handler{executor, protection()};

    // A file last modified on 5 March 2024 at 09:07 local time.
    QString dated(const QString &relative) {
        const QString path = dir.write(relative, "x");
        QFile file(path);
        // setFileTime works only on an open file, and ReadWrite opens it without truncating the
        // content.
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(
            file.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(9, 7)), QFileDevice::FileModificationTime));
        return path;
    }

    // The default strategy gives a taken name a numbered variant, so a test that expects a refusal
    // or a skip has to pass its own strategy.
    static ActionItem renaming(const QString &templateText, std::optional<QString> params = std::nullopt,
                               ConflictResolution strategy = ConflictResolution::rename) {
        ActionItem item = action(ActionType::renameFile, std::nullopt, std::move(params), strategy);
        item.renameTemplate = templateText;
        return item;
    }

    // Runs as a UI execution unless told otherwise; the policy check on overwriting is tested with
    // a normal context that carries no confirmations.
    QString rename(const QString &path, const ActionItem &item,
                   ExecutionContext context = ExecutionContext::uiExecution(std::nullopt)) {
        return test::awaitTask(handler.handleRename(request(path, item, context)));
    }
};

struct TemplateCase {
    const char *file;
    const char *templateText;
    // JSON text; an empty string means the action has no params at all, not empty ones.
    const char *params;
    const char *expectedName;
};

class RenameTemplateTest : public RenameTest, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(RenameTemplateTest, BuildsTheNameFromTheTemplate) {
    const QString file = dated(u"Docs/"_qs + QString::fromUtf8(GetParam().file));
    const std::optional<QString> params =
        *GetParam().params ? std::optional<QString>(QString::fromUtf8(GetParam().params)) : std::nullopt;
    // The file sits in Docs because the {ParentDir} rows expect that word in the new name.
    const QString renamed = rename(file, renaming(QString::fromUtf8(GetParam().templateText), params));
    EXPECT_EQ(renamed, dir.file(u"Docs/"_qs + QString::fromUtf8(GetParam().expectedName)));
    EXPECT_TRUE(QFile::exists(renamed));
}

// An empty template keeps the current stem, so those rows show the params working alone:
// setup-2024 loses its digits and becomes setup-. A pattern that does not compile, such as "([",
// is passed over and the template still applies. The row with a group in its pattern needs the j
// delimiter, since its JSON contains the very characters that would end a plain raw string.
INSTANTIATE_TEST_SUITE_P(
    Placeholders, RenameTemplateTest,
    ::testing::Values(
        TemplateCase{"report.docx", "{FileName}_{Date}", "", "report_20240305.docx"},
        TemplateCase{"report.docx", "{Year}-{Month}-{Day}_{Time}", "", "2024-03-05_0907.docx"},
        TemplateCase{"a.TXT", "{Extension}-{ParentDir}", "", "TXT-Docs.TXT"},
        // The words are replaced in their order, so a name that holds a later word has it replaced.
        TemplateCase{"{Year}.txt", "{FileName}_x", "", "2024_x.txt"},
        // Separators and other forbidden characters become underscores; the file stays put.
        TemplateCase{"report.docx", "{ParentDir}\\{FileName}/x:y?", "", "Docs_report_x_y_.docx"},
        // The pattern's replacement is literal text, and the template still applies after it.
        TemplateCase{"setup-2024.exe", "", R"({"regex":"\\d+","regexReplace":""})", "setup-.exe"},
        TemplateCase{"v12-final.txt", "", R"j({"regex":"(\\d+)","regexReplace":"$1!"})j", "v$1!-final.txt"},
        TemplateCase{"plain.txt", "{FileName}_ok", R"({"regex":"([","regexReplace":"x"})", "plain_ok.txt"},
        // Case applies to the name, never to the extension; a case-only change is a real rename.
        TemplateCase{"a.txt", "", R"({"case":"upper"})", "A.txt"},
        TemplateCase{"MiXed.PDF", "{FileName}", R"({"case":"lower"})", "mixed.PDF"}));

// The counter takes the highest number among names with the same stem and adds one, whatever the
// extension: 001 and 007 give 008, although 007 belongs to a png, and the gap at 002 is not
// filled. other_900 has another stem and does not count. With no numbered neighbour it starts at
// 001. {SmartVersion} brings its own underscore, so V1 and V2 lead to report_V3.
TEST_F(RenameTest, CounterAndSmartVersionCountPastTheFilesBesideIt) {
    const QString photo = dir.write("p/photo.jpg");
    dir.write("p/photo_001.jpg");
    dir.write("p/photo_007.png");
    dir.write("p/other_900.jpg");
    EXPECT_EQ(rename(photo, renaming(u"{FileName}_{Counter}"_qs)), dir.file("p/photo_008.jpg"));

    const QString lonely = dir.write("q/photo.jpg");
    EXPECT_EQ(rename(lonely, renaming(u"{FileName}_{Counter}"_qs)), dir.file("q/photo_001.jpg"));

    const QString report = dir.write("r/report.pdf");
    dir.write("r/report_V1.pdf");
    dir.write("r/report_V2.pdf");
    EXPECT_EQ(rename(report, renaming(u"{FileName}{SmartVersion}"_qs)), dir.file("r/report_V3.pdf"));
}

TEST_F(RenameTest, UnchangedNameDoesNothingWhateverTheStrategy) {
    const QString file = dir.write("a.txt", "a");
    for (const ConflictResolution strategy : {ConflictResolution::skip, ConflictResolution::overwrite,
                                              ConflictResolution::rename, ConflictResolution::version}) {
        EXPECT_EQ(rename(file, renaming(u"{FileName}"_qs, std::nullopt, strategy)), file);
        EXPECT_EQ(rename(file, renaming(QString())), file);
    }
    // A rename to the same name is not an operation: nothing is logged, so there is nothing to
    // undo.
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(readFile(file), "a");
}

TEST_F(RenameTest, TakenNamesFollowTheConflictStrategy) {
    const QString file = dir.write("a.txt", "mine");
    dir.write("b.txt", "theirs");
    EXPECT_EQ(rename(file, renaming(u"b"_qs, std::nullopt, ConflictResolution::skip)), file);
    EXPECT_TRUE(records.empty());

    // The refusal comes before the disk is touched, so a.txt is still there for the rename that
    // follows.
    EXPECT_EQ(failureOf(handler.handleRename(
                  request(file, renaming(u"b"_qs, std::nullopt, ConflictResolution::overwrite),
                          ExecutionContext::normal(McpExecutionConfirmations::none(), std::nullopt)))),
              u"MCP Policy Denied: rename overwrite requires allow_overwrite=true"_qs);

    const QString renamed = rename(file, renaming(u"b"_qs));
    EXPECT_EQ(renamed, dir.file("b(1).txt"));
    EXPECT_EQ(readFile(renamed), "mine");
    EXPECT_EQ(readFile(dir.file("b.txt")), "theirs");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].actionType, ActionType::renameFile);
    EXPECT_EQ(records[0].sourcePath, file);
    EXPECT_EQ(records[0].targetPath, renamed);
    EXPECT_TRUE(records[0].success);
    EXPECT_FALSE(records[0].message.has_value());
    // Of the three attempts only the last renamed anything, so the skipped and the refused one
    // left no mark in the loop fuse.
    EXPECT_EQ(executor.loopFuse().fingerprintCount(), 1);
}

// Without regexReplace each match is simply removed: 123 loses all three digits, only the
// extension remains, and the step fails instead of creating a file called .txt.
TEST_F(RenameTest, NameThatWouldBeEmptyIsRefused) {
    const QString file = dir.write("123.txt", "a");
    EXPECT_EQ(failureOf(handler.handleRename(request(file, renaming(QString(), uR"({"regex":"\\d"})"_qs)))),
              u"Rename produced an invalid file name: .txt"_qs);
    EXPECT_EQ(readFile(file), "a");
}

TEST_F(RenameTest, UndoRestoresTheOldNameButNeverOverAnotherFile) {
    const QString file = dir.write("a.txt", "a");
    rename(file, renaming(u"b"_qs));
    // The same record serves all three undo calls; their different results come from the state of
    // the disk alone.
    const OperationLog record = records.at(0);

    dir.write("a.txt", "newcomer");
    EXPECT_EQ(handler.undoRename(record).resultMessage, u"Original filename already exists: "_qs + file);
    EXPECT_EQ(readFile(dir.file("b.txt")), "a");
    QFile::remove(file);

    const UndoResult undone = handler.undoRename(record);
    EXPECT_TRUE(undone.success);
    EXPECT_EQ(undone.resultMessage, u"Restored original name: a.txt"_qs);
    EXPECT_EQ(undone.restoredPath, file);
    EXPECT_EQ(readFile(file), "a");
    // After the successful undo b.txt is gone, so repeating it reports the missing file and
    // changes nothing.
    EXPECT_EQ(handler.undoRename(record).resultMessage,
              u"Renamed file does not exist: "_qs + dir.file("b.txt"));
}

} // namespace
} // namespace quillmarsh
