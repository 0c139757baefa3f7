// The mapping between the wizard's action entries and the stored action records, both ways.
#include "presentation/action_editor/action_item_mapper.h"

#include "presentation/editor_parts/variant_json.h"
#include "services/actions/action_error.h"
#include "services/actions/action_params.h"
#include "services/actions/action_utils.h"

#include "support/test_environment.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quillmarsh;

namespace {

QVariantMap entryOf(const QString &type, const QVariantMap &params) {
    return {{"id", "e1"}, {"type", type}, {"label", "x"}, {"params", params}};
}

QVariantMap storedParams(const ActionItem &item) {
    // Params that do not read as a JSON object become a marker map, which equals none of the
    // expected maps, not even an empty one.
    return jsonObjectOf(item.params.value_or(QString())).value_or(QVariantMap{{"unreadable", true}});
}

// A JSON null as a stored parameter reads back.
QVariant jsonNull() {
    // A null value differs from a default QVariant, which has no type at all. Comparing stored
    // maps needs the former, since that is what Qt makes of a JSON null.
    return QVariant::fromValue(nullptr);
}

// Leaves the conflict strategy and the rename template at their defaults; tests that need another
// strategy set it on the returned record.
ActionItem recordOf(ActionType type, std::optional<QString> destination, const QString &params) {
    ActionItem item;
    item.type = type;
    item.destination = std::move(destination);
    item.params = params;
    return item;
}

// A record holds part of its data twice: the normalized params as JSON, and fields derived from
// them such as destination, conflictStrategy and renameTemplate. Each row checks both sides,
// because a change to one alone would leave the record disagreeing with itself.
TEST(ActionItemMapper, EntriesBecomeRecordsWithTheirDerivedFields) {
    // The last two members have defaults, so a row names them only where they differ. They are
    // filled by position, which is why the rename row spells out the conflict in order to reach
    // its template.
    struct Case {
        const char *what;
        QString type;
        QVariantMap params;
        ActionType expectedType;
        std::optional<QString> destination;
        QVariantMap expectedParams;
        ConflictResolution conflict = ConflictResolution::rename;
        std::optional<QString> renameTemplate = std::nullopt;
    };
    // Texts are trimmed, and a blank target is stored as an empty string while the destination
    // stays unset. Choices must match exactly: Skip falls back to rename, Permanent to recycle, 7z
    // to zip, and the texts "true" and "yes" do not count as booleans. An unknown or empty type
    // becomes a move. For a new folder, base and name are joined only when the result stays inside
    // the base: a/../../etc under /work would end at /etc and leaves no destination, whereas a/..
    // ends at /work itself and is accepted.
    const QList<Case> cases{
        {"move target trimmed", "moveFile", {{"target", "  /data/Sorted  "}}, ActionType::moveFile, "/data/Sorted",
         {{"target", "/data/Sorted"}, {"conflict", "rename"}, {"subPath", ""}, {"cleanEmpty", false}}},
        {"blank target", "moveFile", {{"target", "   "}, {"conflict", "skip"}}, ActionType::moveFile, std::nullopt,
         {{"target", ""}, {"conflict", "skip"}, {"subPath", ""}, {"cleanEmpty", false}}, ConflictResolution::skip},
        {"conflict is case-sensitive", "moveFile", {{"target", "/a"}, {"conflict", "Skip"}}, ActionType::moveFile, "/a",
         {{"target", "/a"}, {"conflict", "rename"}, {"subPath", ""}, {"cleanEmpty", false}}},
        {"cleanEmpty needs the boolean", "moveFile", {{"target", "/a"}, {"cleanEmpty", "true"}}, ActionType::moveFile, "/a",
         {{"target", "/a"}, {"conflict", "rename"}, {"subPath", ""}, {"cleanEmpty", false}}},
        {"copy drops cleanEmpty", "copyFile", {{"target", "/a"}, {"cleanEmpty", true}, {"subPath", " {Year} "}},
         ActionType::copyFile, "/a", {{"target", "/a"}, {"conflict", "rename"}, {"subPath", "{Year}"}}},
        {"delete mode", "deleteFile", {{"mode", "Permanent"}}, ActionType::deleteFile, std::nullopt, {{"mode", "recycle"}}},
        {"create folder joined", "createDir", {{"basePath", "/work"}, {"folderName", "{Year}/{Month}"}},
         ActionType::createDir, "/work/{Year}/{Month}", {{"basePath", "/work"}, {"folderName", "{Year}/{Month}"}}},
        {"create folder name only", "createDir", {{"folderName", "Inbox"}}, ActionType::createDir, "Inbox",
         {{"basePath", ""}, {"folderName", "Inbox"}}},
        {"create folder nothing", "createDir", {}, ActionType::createDir, std::nullopt, {{"basePath", ""}, {"folderName", ""}}},
        {"create folder name climbing out is not joined", "createDir", {{"basePath", "/work"}, {"folderName", "a/../../etc"}},
         ActionType::createDir, std::nullopt, {{"basePath", "/work"}, {"folderName", "a/../../etc"}}},
        {"create folder absolute name is not joined", "createDir", {{"basePath", "/work"}, {"folderName", "/etc"}},
         ActionType::createDir, std::nullopt, {{"basePath", "/work"}, {"folderName", "/etc"}}},
        {"create folder name adding nothing", "createDir", {{"basePath", "/work/"}, {"folderName", "a/.."}},
         ActionType::createDir, "/work", {{"basePath", "/work/"}, {"folderName", "a/.."}}},
        {"unzip current drops target", "unzip", {{"targetMode", "current"}, {"target", "/x"}}, ActionType::unzip, std::nullopt,
         {{"targetMode", "current"}, {"postAction", "keep"}}},
        {"unzip custom empty target", "unzip", {{"targetMode", "custom"}, {"postAction", "delete"}}, ActionType::unzip,
         std::nullopt, {{"targetMode", "custom"}, {"target", ""}, {"postAction", "delete"}}},
        {"compress format", "compress", {{"format", "7z"}, {"cleanup", "yes"}}, ActionType::compress, std::nullopt,
         {{"format", "zip"}, {"cleanup", false}}},
        {"rename with switched-off regex", "renameFile",
         {{"template", " {FileName}_x "}, {"regex", QVariant()}, {"regexReplace", QVariant()}}, ActionType::renameFile,
         std::nullopt, {{"template", "{FileName}_x"}, {"case", "none"}, {"regex", jsonNull()}, {"regexReplace", jsonNull()}},
         ConflictResolution::rename, "{FileName}_x"},
        {"attributes unchanged", "modifyFileAttributes", {{"readOnly", "add"}}, ActionType::modifyFileAttributes,
         std::nullopt, {{"readOnly", "add"}}},
        {"unknown type", "MoveFile", {}, ActionType::moveFile, std::nullopt,
         {{"target", ""}, {"conflict", "rename"}, {"subPath", ""}, {"cleanEmpty", false}}},
        {"empty type", "", {}, ActionType::moveFile, std::nullopt,
         {{"target", ""}, {"conflict", "rename"}, {"subPath", ""}, {"cleanEmpty", false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The entry's id and label are filled in by entryOf but not compared; only type, params
        // and the fields derived from them are checked.
        const ActionItem item = ActionItemMapper::buildActionItemFromUi(entryOf(c.type, c.params));
        EXPECT_EQ(item.type, c.expectedType);
        EXPECT_EQ(item.destination, c.destination);
        EXPECT_EQ(item.conflictStrategy, c.conflict);
        EXPECT_EQ(item.renameTemplate, c.renameTemplate);
        // Comparing parsed maps makes key order and spacing of the JSON irrelevant, yet a surplus
        // key still fails: a copy must not carry cleanEmpty, nor an unzip to the current folder a
        // target.
        EXPECT_EQ(storedParams(item), c.expectedParams);
    }
}

TEST(ActionItemMapper, ParamsThatAreNoMapAreRefused) {
    QVariantMap entry = entryOf("moveFile", {});
    // entryOf can only build maps, so the wrong shape is put in afterwards. Unlike an unknown
    // value inside the map, which gets a default, this throws.
    entry["params"] = QStringLiteral("target=/a");
    EXPECT_THROW(ActionItemMapper::buildActionItemFromUi(entry), std::invalid_argument);
}

// The way back from a stored record to editor params. The record's own fields rank above its JSON,
// the JSON above the defaults, and params that are no JSON object count as empty instead of
// raising an error.
TEST(ActionItemMapper, RecordsOpenInTheEditorsWithTheirGapsFilled) {
    struct Case {
        const char *what;
        ActionItem item;
        QVariantMap expected;
    };
    // The two sources disagree on purpose: the JSON says skip, the field says version, and the
    // editor has to show version.
    ActionItem versioned = recordOf(ActionType::moveFile, "/a", R"({"conflict":"skip"})");
    versioned.conflictStrategy = ConflictResolution::version;
    ActionItem renamed = recordOf(ActionType::renameFile, std::nullopt, R"({"template":"{Date}","regex":"a+"})");
    // The destination fills what the JSON lacks: /work/Inbox splits at its last slash into base
    // /work and name Inbox, and an unzip with a destination opens in custom mode although no mode
    // was stored. In the first row it is the other way round, the target coming from the JSON
    // because the destination is unset. The rename row has no regexReplace, and none is invented
    // for it.
    const QList<Case> cases{
        {"move target from JSON", recordOf(ActionType::moveFile, std::nullopt, R"({"target":"/kept"})"),
         {{"target", "/kept"}, {"conflict", "rename"}, {"subPath", ""}, {"cleanEmpty", false}}},
        {"record conflict wins", versioned,
         {{"target", "/a"}, {"conflict", "version"}, {"subPath", ""}, {"cleanEmpty", false}}},
        {"create folder from destination", recordOf(ActionType::createDir, "/work/Inbox", "{}"),
         {{"basePath", "/work"}, {"folderName", "Inbox"}}},
        {"unzip destination means custom", recordOf(ActionType::unzip, "/out", "{}"),
         {{"targetMode", "custom"}, {"target", "/out"}, {"postAction", "keep"}}},
        {"compress becomes zip", recordOf(ActionType::compress, std::nullopt, R"({"format":"7z"})"),
         {{"format", "zip"}, {"cleanup", false}}},
        {"unreadable params give defaults", recordOf(ActionType::deleteFile, std::nullopt, "not json"), {{"mode", "recycle"}}},
        {"list params give defaults", recordOf(ActionType::deleteFile, std::nullopt, "[1]"), {{"mode", "recycle"}}},
        {"rename", renamed, {{"template", "{Date}"}, {"case", "none"}, {"regex", "a+"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ActionItemMapper::buildUiParams(c.item), c.expected);
    }
}

// Opening an entry and saving it unchanged must not alter what it does. If the mapper did not
// accept version from the editor, such a save would fall back to rename.
TEST(ActionItemMapper, AVersionConflictAndACompressFormatSurviveTheRoundTrip) {
    ActionItem versioned = recordOf(ActionType::moveFile, "/a", "{}");
    versioned.conflictStrategy = ConflictResolution::version;
    const ActionItem saved =
        ActionItemMapper::buildActionItemFromUi(entryOf("moveFile", ActionItemMapper::buildUiParams(versioned)));
    EXPECT_EQ(saved.conflictStrategy, ConflictResolution::version);
    EXPECT_EQ(saved.destination, QStringLiteral("/a"));

    // The stored 7z turns into zip when the record is opened, and zip is what gets saved again.
    const ActionItem compress = ActionItemMapper::buildActionItemFromUi(
        entryOf("compress", ActionItemMapper::buildUiParams(recordOf(ActionType::compress, std::nullopt, R"({"format":"7z"})"))));
    EXPECT_EQ(storedParams(compress).value("format"), QStringLiteral("zip"));
}

// What the wizard stores for a create-folder step is the folder the step makes for each file:
// the name's placeholders expanded for that file, a name leaving the base refused.
TEST(ActionItemMapper, ACreateFolderEntryMakesTheFolderTheStepExpandsForTheFile) {
    test::TempFolder folder;
    const QString base = folder.mkdir("Work");
    // The upper-case extension is deliberate: the placeholder is expected to give jpg, in lower
    // case and without the dot.
    const QString file = folder.write("inbox/scan.JPG", "x");
    // Qt sets a file time only on an open file, hence the handle. Nothing is written through it,
    // so the modification time set below stays in place.
    QFile touched(file);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // The date placeholders are expected to follow this modification time, not the day of the test
    // run.
    ASSERT_TRUE(touched.setFileTime(QDateTime(QDate(2025, 11, 3), QTime(9, 0)), QFileDevice::FileModificationTime));
    touched.close();
    // Runs the whole path for one name: wizard entry, stored record, decoded params, then the
    // folder resolved for this file.
    const auto folderFor = [&](const QString &name) {
        const ActionItem item =
            ActionItemMapper::buildActionItemFromUi(entryOf("createDir", {{"basePath", base}, {"folderName", name}}));
        return action_utils::resolveCreateDirDestination(item, decodeActionParams(item), file);
    };
    // The slash in the name nests folders: November 2025 gives 2025 with 11 below it.
    EXPECT_EQ(folderFor("{Year}/{Month}"), base + "/2025/11");
    EXPECT_EQ(folderFor("{Extension}-{FileName}"), base + "/jpg-scan");
    // Plain text around a placeholder is kept, underscore included, and the date is written
    // without separators.
    EXPECT_EQ(folderFor("Project_A/{Date}"), base + "/Project_A/20251103");
    // The mapper stores a name that leaves the base without a destination and does not throw; the
    // refusal comes when the step resolves the folder. The absolute name in the next line is
    // refused in the same way.
    EXPECT_THROW(folderFor("../{Year}"), SubPathError);
    EXPECT_THROW(folderFor("/tmp/{Year}"), SubPathError);
}

} // namespace
