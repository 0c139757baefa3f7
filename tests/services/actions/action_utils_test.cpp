/*
 * Pins down the helper rules that action steps rely on: cleaning sub-paths, expanding
 * placeholders, naming archives, decoding JSON parameters and deciding on short circuits and undo.
 * Most tests call a helper directly and compare its text, often from a table of cases. Path tests
 * build real files in a temporary folder and set their modification time first, because the date
 * placeholders read it. Expected refusals go through a small wrapper that turns a raised
 * ActionError into its message, so accepted and refused inputs can be compared the same way.
 */
#include "platform/path_rules.h"
#include "services/actions/action_error.h"
#include "services/actions/action_utils.h"

#include "support/await_task.h"
#include "support/test_environment.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

using namespace quillmarsh;
using namespace quillmarsh::action_utils;
using quillmarsh::test::TempFolder;

namespace {

// ReadWrite opens the file without truncating it, and setFileTime needs an open handle. The ASSERT
// macros require a void function, and a failed one leaves only this helper, not the calling test.
void setModified(const QString &path, const QDateTime &time) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Only ActionError is turned into text; any other exception passes through and fails the test. The
// closing marker matches no expected message, so a call that wrongly succeeds shows up as a
// readable mismatch.
QString thrownMessage(const std::function<void()> &call) {
    try {
        call();
    } catch (const ActionError &error) {
        return error.message();
    }
    return QStringLiteral("<nothing raised>");
}

ActionItem withParams(ActionType type, const char *params, std::optional<QString> destination = {}) {
    ActionItem action;
    action.type = type;
    action.params = QString::fromUtf8(params);
    action.destination = std::move(destination);
    return action;
}

} // namespace

// The error field is looked at first, so a row that has one never uses its expected value. With
// both pointers null, the row demands an absent result rather than an empty string.
struct SubPathCase {
    const char *input;
    const char *expected; // nullptr: absent
    const char *error;    // nullptr: no error
};

class SanitizeSubPathTest : public ::testing::TestWithParam<SubPathCase> {};

TEST_P(SanitizeSubPathTest, NormalisesOrRefuses) {
    const SubPathCase c = GetParam();
    if (c.error != nullptr) {
        EXPECT_EQ(thrownMessage([&] { sanitizeSubPath(QString::fromUtf8(c.input)); }),
                  QString::fromUtf8(c.error));
        return;
    }
    const std::optional<QString> result = sanitizeSubPath(QString::fromUtf8(c.input));
    if (c.expected == nullptr) {
        // The streamed text is evaluated only when the expectation fails, which is when a value is
        // present, so dereferencing the optional here is valid.
        EXPECT_FALSE(result.has_value()) << result->toStdString();
    } else {
        EXPECT_EQ(result.value_or("<absent>"), QString::fromUtf8(c.expected));
    }
}

// Parent steps are resolved before judging: in "a/b/../c" the ".." merely cancels "b", giving
// "a/c", while "a/../../x" uses up "a" and still climbs one level, so it is refused. Input with
// nothing left after trimming and cleaning, such as "./" or blanks, is absent. A drive letter is
// refused even in this form.
INSTANTIATE_TEST_SUITE_P(LinuxForm, SanitizeSubPathTest,
                         ::testing::Values(SubPathCase{"a/b/../c", "a/c", nullptr},
                                           SubPathCase{"  x//y/ ", "x/y", nullptr},
                                           SubPathCase{"./", nullptr, nullptr},
                                           SubPathCase{"   ", nullptr, nullptr},
                                           // "\" is a name character: nothing to climb out with.
                                           SubPathCase{"..\\x", "..\\x", nullptr},
                                           SubPathCase{"../x", nullptr, "subPath 不能包含上级目录"},
                                           SubPathCase{"a/../../x", nullptr, "subPath 不能包含上级目录"},
                                           SubPathCase{"..", nullptr, "subPath 不能包含上级目录"},
                                           SubPathCase{"C:x", nullptr, "subPath 不能包含驱动器字母"},
                                           SubPathCase{"/x", nullptr, "subPath 不能是绝对路径"}));

TEST(ResolvePathPlaceholders, ExpandsEveryWordFromTheFilesModificationTime) {
    TempFolder folder;
    const QString file = folder.write("Invoices/a.TAR.GZ");
    // Single-digit month and day show the zero padding: 5 March gives "03", "05" and "20240305",
    // and month 3 is the last month of Q1.
    setModified(file, QDateTime(QDate(2024, 3, 5), QTime(9, 7)));

    EXPECT_EQ(resolvePathPlaceholders("{Year}/{Month}/{Quarter}", file), "2024/03/Q1");
    EXPECT_EQ(resolvePathPlaceholders("{Day}-{Date}", file), "05-20240305");
    // The name splits at the last dot, so "a.TAR.GZ" yields "a.TAR" and "GZ". Only the extension
    // is lower-cased; the file name keeps its case.
    EXPECT_EQ(resolvePathPlaceholders("{Extension}|{FileName}|{ParentDir}", file), "gz|a.TAR|Invoices");
    // Case matters and unknown words stay.
    EXPECT_EQ(resolvePathPlaceholders("{year}{Other}{Extension}{Extension}", file), "{year}{Other}gzgz");

    setModified(file, QDateTime(QDate(2024, 12, 31), QTime(23, 0)));
    EXPECT_EQ(resolvePathPlaceholders("{Quarter}", file), "Q4");
}

// The file is literally named "{ParentDir}" and has no dot, so {FileName} first becomes
// "{ParentDir}", which is then replaced by "Inbox". The result depends on {FileName} being
// expanded before {ParentDir}; swapping the two would leave the braces in place.
TEST(ResolvePathPlaceholders, ExpandsLaterWordsInsideEarlierValues) {
    TempFolder folder;
    const QString file = folder.write("Inbox/{ParentDir}");
    EXPECT_EQ(resolvePathPlaceholders("{FileName}", file), "Inbox");
}

// The path is never created, so there is no modification time to read and the expansion must fall
// back instead of failing or leaving the word unexpanded.
TEST(ResolvePathPlaceholders, UsesTheCurrentTimeWhenNothingIsThere) {
    TempFolder folder;
    EXPECT_EQ(resolvePathPlaceholders("{Year}", folder.file("missing.txt")),
              QString::number(QDate::currentDate().year()));
}

TEST(ResolveSubPathTarget, JoinsTheExpandedSubPathAndKeepsTheTemplateForTheMessage) {
    TempFolder folder;
    const QString file = folder.write("in/report.pdf");
    setModified(file, QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
    const QString dest = folder.file("out");

    // The two results differ on purpose: the folder has the values filled in, while subPath is the
    // cleaned template, with "./", the double slash and the trailing slash gone but the
    // placeholders intact.
    const SubPathTarget target = resolveSubPathTarget(dest, QString("./{Year}//{Extension}/"), file);
    EXPECT_EQ(target.folder, dest + "/2024/pdf");
    EXPECT_EQ(target.subPath.value_or("<absent>"), "{Year}/{Extension}");

    // Without a sub-path the destination comes back unchanged and nothing is reported as a
    // sub-path.
    const SubPathTarget none = resolveSubPathTarget(dest, std::nullopt, file);
    EXPECT_EQ(none.folder, dest);
    EXPECT_FALSE(none.subPath.has_value());
}

// A file's own name goes into the path only after the template was checked; the expansion is
// checked again so that no name can lead the step out of its destination.
TEST(ResolveSubPathTarget, AFileNameCannotWalkOutOfTheDestination) {
    TempFolder folder;
    const QString dest = folder.file("out");

    const QString dots = folder.write("in/..."); // name without extension: ".."
    EXPECT_EQ(thrownMessage([&] { resolveSubPathTarget(dest, QString("{FileName}"), dots); }),
              "subPath 不能包含上级目录");
    // Here the expansion is "x/../y", which would normalise to "y" and stay inside the
    // destination. It is refused all the same, so the check after expansion is stricter than the
    // one on plain input, where an inner ".." may cancel a folder.
    EXPECT_EQ(thrownMessage([&] { resolveSubPathTarget(dest, QString("x/{FileName}/y"), dots); }),
              "subPath 不能包含上级目录");

    // On Linux the backslashes are ordinary characters, so the whole name forms one folder
    // directly below the destination. The isInside check confirms that the odd-looking result has
    // not moved out.
    const QString backslashes = folder.write("in/..\\..\\x.txt");
    const SubPathTarget target = resolveSubPathTarget(dest, QString("{FileName}"), backslashes);
    EXPECT_EQ(target.folder, dest + "/..\\..\\x");
    EXPECT_TRUE(path_rules::isInside(target.folder, dest));
}

TEST(ResolveCreateDirDestination, ExpandsTheFoldersPlaceholdersForTheProcessedFile) {
    TempFolder folder;
    const QString base = folder.mkdir("Archive");
    const QString file = folder.write("inbox/report.PDF", "x");
    setModified(file, QDateTime(QDate(2024, 5, 9), QTime(8, 0)));
    // The resolver takes both the action, for its destination, and the decoded parameters, for
    // base and name. An absent result becomes a marker, so it cannot be confused with an empty
    // path.
    const auto resolved = [&](const char *params, std::optional<QString> destination = {}) {
        const ActionItem action = withParams(ActionType::createDir, params, std::move(destination));
        return resolveCreateDirDestination(action, decodeActionParams(action), file).value_or("<absent>");
    };

    // The destination the rule editor joins from base and name wins over the parameters.
    EXPECT_EQ(resolved(R"({"folderName":"x"})", " " + base + "/{Year}/{Month} "), base + "/2024/05");
    // May falls in Q2, and "report.PDF" again gives a lower-case "pdf". Placeholders may share a
    // path segment with plain text and with each other.
    EXPECT_EQ(resolved("{}", base + "/{ParentDir}-{Quarter}/{Extension}"), base + "/inbox-Q2/pdf");
    EXPECT_EQ(resolved("{}", base + "/plain"), base + "/plain");
    // A leading slash survives, so the destination stays absolute, while the next case starts
    // without one and stays relative.
    EXPECT_EQ(resolved("{}", "/{Year}"), "/2024");
    EXPECT_EQ(resolved("{}", "{Year}/{Date}"), "2024/20240509");
    EXPECT_EQ(resolved("{}", base + "/{Unknown}/{Day}"), base + "/{Unknown}/09");
    // With no destination, the path is built from the parameters: base, then the expanded folder
    // name with its trailing "/./" removed. The temporary byte array lives until the full
    // expression ends, long enough for the helper to copy its text.
    EXPECT_EQ(resolved(QString(R"({"basePath":"%1","folderName":"{ParentDir}/{FileName}-{Year}/./"})")
                           .arg(base)
                           .toUtf8()
                           .constData()),
              base + "/inbox/report-2024");
    // Either parameter may stand alone: a base without a name is trimmed and used as it is, and a
    // name without a base stays relative. When both are blank, or the JSON cannot be decoded,
    // there is no destination at all.
    EXPECT_EQ(resolved(QString(R"({"basePath":" %1 "})").arg(base).toUtf8().constData()), base);
    EXPECT_EQ(resolved(R"({"folderName":"plain"})"), "plain");
    EXPECT_EQ(resolved(R"({"basePath":" ","folderName":""})"), "<absent>");
    EXPECT_EQ(resolved("not json"), "<absent>");
}

TEST(ResolveCreateDirDestination, RefusesNamesAndExpansionsThatLeaveTheFolder) {
    TempFolder folder;
    const QString base = folder.mkdir("Archive");
    const QString dots = folder.write("in/...", "x");
    const auto refusal = [&](const QString &params, std::optional<QString> destination, const QString &file) {
        const ActionItem action = withParams(ActionType::createDir, params.toUtf8().constData(), std::move(destination));
        return thrownMessage([&] { resolveCreateDirDestination(action, decodeActionParams(action), file); });
    };
    const QString file = folder.write("in/a.txt", "x");
    // The first arg call fills %1 with the base and leaves %2 open, so each case below supplies
    // just its folder name.
    const QString withBase = QString(R"({"basePath":"%1","folderName":"%2"})").arg(base);
    EXPECT_EQ(refusal(withBase.arg("../etc"), std::nullopt, file), "subPath 不能包含上级目录");
    EXPECT_EQ(refusal(withBase.arg("/etc/x"), std::nullopt, file), "subPath 不能是绝对路径");
    // After expansion this is "2024/../../x" or the like: one level down and two up, which ends
    // beside the base folder.
    EXPECT_EQ(refusal(withBase.arg("{Year}/../../x"), std::nullopt, file), "subPath 不能包含上级目录");
    // A file whose name without extension is ".." cannot lead the folder out of its base.
    EXPECT_EQ(refusal(withBase.arg("{FileName}"), std::nullopt, dots), "subPath 不能包含上级目录");
    // The same rules hold when the path comes from the action's destination instead of the
    // parameters, both for a file name that expands to ".." and for parent steps written out in
    // the template.
    EXPECT_EQ(refusal("{}", base + "/{FileName}", dots), "subPath 不能包含上级目录");
    EXPECT_EQ(refusal("{}", base + "/{Year}/../../x", file), "subPath 不能包含上级目录");
}

TEST(CompressTargets, ArchiveBesideTheSourceAndFirstFreeNumberedName) {
    TempFolder folder;
    EXPECT_EQ(buildCompressTargetPath(folder.file("report.pdf")), folder.file("report.zip"));
    EXPECT_EQ(buildCompressTargetPath(folder.file("Photos")), folder.file("Photos.zip"));
    // Only the last extension is replaced, so "a.tar.gz" keeps its "tar" part.
    EXPECT_EQ(buildCompressTargetPath(folder.file("a.tar.gz")), folder.file("a.tar.zip"));

    const QString target = folder.file("report.zip");
    // A free name is returned as it is. Numbering starts at 1 once the name is taken, so with
    // "report.zip" and "report(1).zip" both present the answer is "report(2).zip".
    EXPECT_EQ(firstFreeNumberedPath(target), target);
    folder.write("report.zip");
    folder.mkdir("report(1).zip"); // a folder takes the name too
    EXPECT_EQ(firstFreeNumberedPath(target), folder.file("report(2).zip"));
}

// Known words match after trimming and lower-casing. An unknown word, a null, a number and
// parameters that do not decode at all end in "zip" instead of an error.
TEST(NormalizeCompressFormat, KeepsKnownWordsAndFallsBackToZip) {
    const std::pair<const char *, const char *> cases[] = {
        {"", "zip"},
        {R"({"format":"TAR.GZ"})", "tar.gz"},
        {R"({"format":" 7z "})", "7z"},
        {R"({"format":"rar"})", "rar"},
        {R"({"format":"gzip"})", "zip"},
        {R"({"format":null})", "zip"},
        {R"({"format":7})", "zip"},
    };
    for (const auto &[params, expected] : cases) {
        EXPECT_EQ(normalizeCompressFormat(decodeActionParams(withParams(ActionType::compress, params))),
                  QString(expected))
            << params;
    }
}

// The cases sit on the unit boundaries: 1023 is still whole bytes and 1024 becomes "1.0 KB". Bytes
// carry no decimals and larger units carry one, as in 1536 / 1024 = 1.5.
TEST(FormatFileSize, UsesTheLargestUnitBelowTheValue) {
    const std::pair<int64_t, const char *> cases[] = {
        {0, "0 B"},          {1023, "1023 B"},        {1024, "1.0 KB"},       {1536, "1.5 KB"},
        {1048576, "1.0 MB"}, {209715200, "200.0 MB"}, {1073741824, "1.0 GB"},
    };
    for (const auto &[bytes, expected] : cases) {
        EXPECT_EQ(formatFileSize(bytes), QString(expected)) << bytes;
    }
}

// Entry names are judged more strictly than sub-paths: backslashes count as separators here even
// on Linux, so "a\..\x" and "\x" are refused. "sub/../../x" goes one level down and two up, which
// leaves the target.
TEST(IsPathSafeForExtraction, RefusesNamesThatLeaveTheFolder) {
    const QString target = "/data/out";
    const std::pair<const char *, bool> cases[] = {
        {"a.txt", true}, {"sub/b.txt", true},    {"sub/", true},      {"./c", true},
        {"../x", false}, {"sub/../../x", false}, {"a\\..\\x", false}, {"/etc/passwd", false},
        {"\\x", false},  {"C:\\x", false},       {"C:/x", false},     {"..", false},
    };
    for (const auto &[name, safe] : cases) {
        EXPECT_EQ(isPathSafeForExtraction(name, target), safe) << name;
    }
}

// False covers two situations: the folder holds something, hidden entries included, or the path is
// missing or is not a folder. Only true says that the folder was read and found empty.
TEST(IsDirectoryEmpty, LooksForAnyEntryAndAnswersFalseOnErrors) {
    TempFolder folder;
    const QString dir = folder.mkdir("d");
    EXPECT_TRUE(test::awaitTask(isDirectoryEmpty(dir)));
    folder.write("d/.hidden-file");
    EXPECT_FALSE(test::awaitTask(isDirectoryEmpty(dir)));
    EXPECT_FALSE(test::awaitTask(isDirectoryEmpty(folder.file("missing"))));
    EXPECT_FALSE(test::awaitTask(isDirectoryEmpty(folder.write("file.txt"))));
}

TEST(DecodeActionParams, GivesAnObjectOrAbsent) {
    EXPECT_FALSE(decodeActionParams(ActionItem{}).has_value());
    // The last three texts are valid JSON but not objects, and they count as absent just like text
    // that cannot be parsed.
    for (const char *text : {"", "not json", "[1,2]", "\"text\"", "null"}) {
        EXPECT_FALSE(decodeActionParams(withParams(ActionType::moveFile, text)).has_value()) << text;
    }
    const ActionParams params = decodeActionParams(withParams(ActionType::moveFile, R"({"subPath":"x"})"));
    ASSERT_TRUE(params.has_value());
    EXPECT_EQ((*params)["subPath"], "x");
}

TEST(ActionParamsRecords, ReadTheKeysTheStepsUse) {
    const auto params = [](const char *text) {
        return decodeActionParams(withParams(ActionType::moveFile, text));
    };

    const MoveCopyParams move =
        MoveCopyParams::read(params(R"({"subPath":" a/b ","cleanEmpty":true})"), false);
    EXPECT_EQ(move.subPath.value_or(""), "a/b");
    EXPECT_TRUE(move.cleanEmpty);
    // With the second argument true, cleanEmpty stays off although the parameter asks for it. The
    // next case shows that the string "true" does not count as the boolean.
    EXPECT_FALSE(MoveCopyParams::read(params(R"({"cleanEmpty":true})"), true).cleanEmpty);
    EXPECT_FALSE(MoveCopyParams::read(params(R"({"cleanEmpty":"true"})"), false).cleanEmpty);

    EXPECT_TRUE(DeleteParams::read(params(R"({"mode":"permanent"})")).permanent);
    EXPECT_FALSE(DeleteParams::read(params(R"({"mode":"recycle"})")).permanent);

    EXPECT_TRUE(UnzipParams::read(params(R"({"targetMode":"custom","postAction":"delete"})")).customTarget);
    EXPECT_FALSE(UnzipParams::read(params(R"({"postAction":"keep"})")).deleteArchive);

    const CompressParams compress = CompressParams::read(params(R"({"format":" GZIP ","cleanup":true})"));
    EXPECT_EQ(compress.format, "zip");
    // The requested word is kept, trimmed and lower-cased, beside the format really used, so a
    // fallback from "gzip" to "zip" remains visible to the caller.
    EXPECT_EQ(compress.requestedFormat.value_or(""), "gzip");
    EXPECT_TRUE(compress.cleanup);

    // The raw literal holds a JSON escape, so the decoded pattern is a single backslash followed
    // by "d+". A missing replacement reads as an empty string.
    const RenameParams rename = RenameParams::read(params(R"({"case":"upper","regex":"\\d+"})"));
    EXPECT_EQ(rename.letterCase, RenameParams::Case::upper);
    EXPECT_EQ(rename.regex.value_or(""), "\\d+");
    EXPECT_EQ(rename.regexReplace, "");

    const AttributeParams attributes =
        AttributeParams::read(params(R"({"readOnly":"add","hidden":"ignore"})"));
    EXPECT_TRUE(AttributeParams::isAsked(attributes.readOnly));
    EXPECT_FALSE(AttributeParams::isAsked(attributes.hidden));
    // A value of the wrong type raises an error here, unlike cleanEmpty above, where it is quietly
    // read as false.
    EXPECT_THROW(AttributeParams::read(params(R"({"hidden":true})")), ActionError);
}

TEST(ShortCircuitAndUndoRules, OnlyADeletingUnzipStopsAndOnlySuccessfulUndoableTypesUndo) {
    EXPECT_TRUE(shouldShortCircuitAfterAction(
        withParams(ActionType::unzip, R"({"postAction":"delete"})"),
        decodeActionParams(withParams(ActionType::unzip, R"({"postAction":"delete"})"))));
    EXPECT_FALSE(shouldShortCircuitAfterAction(withParams(ActionType::unzip, ""), std::nullopt));
    // The same parameters on a deleteFile action do not stop the chain, so the action type counts
    // as well as the postAction value.
    EXPECT_FALSE(shouldShortCircuitAfterAction(
        withParams(ActionType::deleteFile, R"({"postAction":"delete"})"),
        decodeActionParams(withParams(ActionType::deleteFile, R"({"postAction":"delete"})"))));

    OperationLog record;
    record.actionType = ActionType::compress;
    EXPECT_TRUE(canUndoAction(record));
    record.success = false;
    EXPECT_FALSE(canUndoAction(record));
    // Success is set back to true so that the type alone decides the last answer.
    record.success = true;
    record.actionType = ActionType::createDir;
    EXPECT_FALSE(canUndoAction(record));
}
