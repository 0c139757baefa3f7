/*
 * Runs the two attribute steps on real files, the forced removal of read-only and the modification
 * of read-only and hidden, and feeds the records they log to the matching undo methods. A step
 * appends an OperationLog to records, and its undoMeta JSON keeps the state from before the
 * change. Undo compares that JSON with the file as it is now, so it works only from a record that
 * has it. Refusals are covered as well: a flag not granted, a change that does not take, unusable
 * undo data and files with several hard links.
 */
#include "services/actions/misc_handler_mixin.h"

#include "platform/file_attributes.h"
#include "services/actions/file_step_fixture.h"
#include "support/await_task.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace quillmarsh {
namespace {

using platform::FileAttributes;
using test::FileStepFixture;

class AttributeHandlersTest : public FileStepFixture {
protected:
    // The base class is complete before this member is initialised, so the executor and
    // protection() of the fixture can be handed over here.
    MiscHandlerMixin handler{executor, protection()};

    // The default context is a UI execution, which carries every confirmation, so the policy check
    // does not get in the way. A step that throws fails the calling test.
    void run(const QString &path, const ActionItem &item,
             ExecutionContext context = ExecutionContext::uiExecution(std::nullopt)) {
        test::awaitTask(handler.runStep(request(path, item, context)));
    }
    // The settings are passed as raw JSON text, so a test can also send a value of the wrong type.
    static ActionItem attributes(const char *params) {
        return action(ActionType::modifyFileAttributes, std::nullopt, QString::fromUtf8(params));
    }
};

TEST_F(AttributeHandlersTest, ForceRemoveReadOnlyClearsItAndItsUndoSetsItAgain) {
    const QString file = dir.write("a.txt");
    FileAttributes::setReadOnly(file, true);
    run(file, action(ActionType::forceRemoveReadOnly));
    EXPECT_FALSE(FileAttributes::isReadOnly(file));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, u"Readonly attribute removed"_qs);
    // This flag is what the undo relies on: it sets read-only again only because the record says
    // that the file had it.
    EXPECT_EQ(records[0].undoMeta, uR"({"wasReadOnly":true})"_qs);

    const UndoResult undone = handler.undoForceRemoveReadOnly(records[0]);
    EXPECT_TRUE(undone.success);
    EXPECT_EQ(undone.resultMessage, u"Restored readonly attribute: a.txt"_qs);
    EXPECT_TRUE(FileAttributes::isReadOnly(file));
}

TEST_F(AttributeHandlersTest, ForceRemoveReadOnlyOnAWritableFileHasNothingToUndo) {
    const QString file = dir.write("a.txt");
    // An empty set of confirmations is refused even though the file is writable and nothing would
    // change. The single record counted after the next run shows that the refusal itself logged
    // nothing.
    EXPECT_EQ(failureOf(handler.runStep(request(file, action(ActionType::forceRemoveReadOnly),
                                                ExecutionContext::normal({}, std::nullopt)))),
              u"MCP Policy Denied: force remove readonly requires allow_destructive=true"_qs);
    run(file, action(ActionType::forceRemoveReadOnly));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, u"File is not readonly, no action needed"_qs);
    // Nothing was changed, so the record carries no undo data. The undo then declines instead of
    // making a file read-only that never was.
    EXPECT_FALSE(records[0].undoMeta.has_value());
    EXPECT_EQ(handler.undoForceRemoveReadOnly(records[0]).resultMessage,
              u"undoMeta missing, cannot confirm original readonly state"_qs);
    EXPECT_FALSE(FileAttributes::isReadOnly(file));
}

TEST_F(AttributeHandlersTest, ModifyRecordsTheExactUndoMetaAndItsUndoRestores) {
    const QString file = dir.write("a.txt");
    run(file, attributes(R"({"readOnly":"add"})"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, u"Attributes modified: readOnly:added"_qs);
    // originalState holds the value before the change, here false, and changes holds the word for
    // what was done. The comparison is on exact text, so key order and spacing count too.
    EXPECT_EQ(records[0].undoMeta,
              uR"({"originalState":{"readOnly":false},"changes":{"readOnly":"added"}})"_qs);
    EXPECT_TRUE(FileAttributes::isReadOnly(file));

    const UndoResult undone = handler.undoModifyFileAttributes(records[0]);
    EXPECT_TRUE(undone.success);
    EXPECT_EQ(undone.resultMessage, u"Restored attributes: Not read-only"_qs);
    EXPECT_EQ(undone.restoredPath, file);
    EXPECT_FALSE(FileAttributes::isReadOnly(file));
    // A second undo of the same record finds the file already in its original state and reports
    // that without touching it.
    EXPECT_EQ(handler.undoModifyFileAttributes(records[0]).resultMessage,
              u"File attributes already in original state, no restoration needed"_qs);
}

TEST_F(AttributeHandlersTest, ModifyBothAttributesNotesOnlyWhatChanged) {
    const QString file = dir.write("a.txt");
    // The file is writable, so removing read-only changes nothing and only hidden is noted.
    // originalState still lists both attributes, because both were asked for.
    run(file, attributes(R"({"readOnly":"remove","hidden":"add"})"));
    EXPECT_TRUE(FileAttributes::isHidden(file));
    EXPECT_EQ(records.at(0).message, u"Attributes modified: hidden:added"_qs);
    EXPECT_EQ(records.at(0).undoMeta,
              uR"({"originalState":{"readOnly":false,"hidden":false},"changes":{"hidden":"added"}})"_qs);
    run(file, attributes(R"({"hidden":"add"})"));
    EXPECT_EQ(records.at(1).message, u"File attributes already in target state, no modification needed"_qs);

    // Both attributes are in originalState, but readOnly already matches its recorded false, so
    // the message names only the one that was restored.
    EXPECT_EQ(handler.undoModifyFileAttributes(records.at(0)).resultMessage,
              u"Restored attributes: Not hidden"_qs);
    EXPECT_FALSE(FileAttributes::isHidden(file));
}

TEST_F(AttributeHandlersTest, ModifyWithNothingAskedStillNeedsItsFlag) {
    const QString file = dir.write("a.txt");
    const ActionItem item = attributes(R"({"readOnly":"ignore","hidden":"ignore"})");
    // The flag is demanded before the settings are weighed: a step that ignores both attributes is
    // still refused without it.
    EXPECT_EQ(failureOf(handler.runStep(request(file, item, ExecutionContext::normal({}, std::nullopt)))),
              u"MCP Policy Denied: modify file attributes requires allow_destructive=true"_qs);
    run(file, item);
    EXPECT_EQ(records.at(0).message, u"No attribute modification specified, skipped"_qs);
    EXPECT_FALSE(records.at(0).undoMeta.has_value());
    // A boolean where a word such as "add" or "remove" is expected makes the step fail.
    EXPECT_FALSE(failureOf(handler.runStep(request(file, attributes(R"({"readOnly":true})")))).isEmpty());
}

TEST_F(AttributeHandlersTest, ChangeThatDoesNotTakeIsAFailureNotASuccess) {
    // A name with a leading dot cannot be made visible.
    const QString dotted = dir.write(".profile");
    EXPECT_TRUE(failureOf(handler.runStep(request(dotted, attributes(R"({"hidden":"remove"})"))))
                    .startsWith(u"attrib -H failed: "_qs));
    // Unlike a policy refusal, this failure is logged, with success false. The logged text is the
    // thrown one with "Exception: " in front.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].success);
    EXPECT_TRUE(records[0].errorMessage->startsWith(u"Exception: attrib -H failed: "_qs));

    OperationLog undoRecord = records[0];
    // Hand-made undo data claiming that the file was once visible. To restore that, the undo would
    // have to unhide a dotted name, so it must report a failure.
    undoRecord.undoMeta = uR"({"originalState":{"hidden":false},"changes":{"hidden":"added"}})"_qs;
    const UndoResult undone = handler.undoModifyFileAttributes(undoRecord);
    EXPECT_FALSE(undone.success);
    EXPECT_TRUE(undone.resultMessage.startsWith(u"Restore file attributes failed: "_qs))
        << undone.resultMessage.toStdString();
}

TEST_F(AttributeHandlersTest, UndoRefusesWithoutWhatItNeeds) {
    const QString file = dir.write("a.txt");
    OperationLog record;
    record.actionType = ActionType::modifyFileAttributes;
    record.sourcePath = file;
    // An empty object counts as missing data, while one that has other keys but no originalState
    // gets its own message. The last case has a string where a boolean belongs. Only the start of
    // each text is compared, because the tail of that error is left open.
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, u"undoMeta missing, cannot confirm original attribute state"_qs},
        {u"{}"_qs, u"undoMeta missing, cannot confirm original attribute state"_qs},
        {uR"({"changes":{}})"_qs, u"Original state info missing"_qs},
        {uR"({"originalState":{"readOnly":"yes"}})"_qs, u"Restore file attributes failed: "_qs},
    };
    for (const auto &[meta, message] : cases) {
        record.undoMeta = meta;
        EXPECT_TRUE(handler.undoModifyFileAttributes(record).resultMessage.startsWith(message));
    }
    record.sourcePath = dir.file("gone.txt");
    // The record still carries the malformed data of the last case, yet the answer names the
    // missing file: existence is judged first.
    EXPECT_EQ(handler.undoModifyFileAttributes(record).resultMessage,
              u"File does not exist: "_qs + record.sourcePath);
}

TEST_F(AttributeHandlersTest, AModeChangeThroughOneOfSeveralNamesIsRefusedWhileHidingIsNot) {
    // The other name of the file lies in a folder the program must leave alone.
    const QString guarded = dir.write("guarded/secret.txt", "secret");
    const QString link = dir.file("link.txt");
    // Both names now lead to one inode, so a mode change made through link.txt would also change
    // the guarded file.
    ASSERT_EQ(::link(QFile::encodeName(guarded).constData(), QFile::encodeName(link).constData()), 0);
    // A fixed mode makes the starting point independent of the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(guarded).constData(), 0644), 0);
    // Builds a new QFileInfo on each call, so no cached permissions are compared. It looks through
    // the guarded name, though the changes go through the link.
    const auto modeOf = [&] { return QFileInfo(guarded).permissions(); };
    const QFileDevice::Permissions before = modeOf();
    // These undo records are written by hand, because a refused step leaves none that could be
    // undone.
    const auto undoRecord = [&](ActionType type, const char *meta) {
        OperationLog record;
        record.actionType = type;
        record.sourcePath = link;
        record.undoMeta = QString::fromUtf8(meta);
        return record;
    };
    const QString refusal = u"Refused: the file has 2 names (hard links)"_qs;
    // Each entry makes one attempt and returns its answer as text: the steps give the message of
    // the error they throw, the undo methods their resultMessage. The refusal is searched for
    // inside it, since other text may surround it.
    const std::pair<const char *, std::function<QString()>> changes[] = {
        {"read-only set",
         [&] { return failureOf(handler.runStep(request(link, attributes(R"({"readOnly":"add"})")))); }},
        {"forceRemoveReadOnly",
         [&] {
             ::chmod(QFile::encodeName(guarded).constData(), 0444);
             // The file was made read-only just before, since on a writable one this step has
             // nothing to remove.
             const QString failure =
                 failureOf(handler.runStep(request(link, action(ActionType::forceRemoveReadOnly))));
             ::chmod(QFile::encodeName(guarded).constData(), 0644);
             return failure;
         }},
        {"undo of read-only set",
         [&] {
             // The file is writable while the record claims that it was read-only, so this undo
             // would have to change the mode.
             return handler
                 .undoModifyFileAttributes(undoRecord(ActionType::modifyFileAttributes,
                                                      R"({"originalState":{"readOnly":true},"changes":{}})"))
                 .resultMessage;
         }},
        {"undo of forceRemoveReadOnly",
         [&] {
             return handler
                 .undoForceRemoveReadOnly(
                     undoRecord(ActionType::forceRemoveReadOnly, R"({"wasReadOnly":true})"))
                 .resultMessage;
         }},
    };
    for (const auto &[name, change] : changes) {
        const QString answer = change();
        EXPECT_TRUE(answer.contains(refusal)) << name << ": " << answer.toStdString();
        EXPECT_EQ(modeOf(), before) << name;
    }
    run(link, attributes(R"({"hidden":"add"})"));
    EXPECT_TRUE(FileAttributes::isHidden(link));
    // One inode, yet only one of its names is hidden: the hidden state belongs to the name and
    // leaves the shared mode alone. That is why several hard links do not block it.
    EXPECT_FALSE(FileAttributes::isHidden(guarded));
    EXPECT_EQ(modeOf(), before);
}

} // namespace
} // namespace quillmarsh
