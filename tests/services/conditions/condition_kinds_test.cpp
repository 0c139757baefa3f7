/*
 * Checks the condition evaluators through the answers they give: whether the condition matches and
 * the exact reason text shown with it. Most tests build a ConditionItem with condition(), pass it
 * to an evaluator with a path or a FileHandle, and compare the EvaluationResult, in table tests
 * through expectAnswer(). Name, extension and exclusion checks work on the path text alone, so
 * their files need not exist. The others prepare real files in a TempFolder, and must set times,
 * permissions or contents before the evaluator looks at them. The keyword evaluator is
 * asynchronous and is run to its end by awaitTask().
 */
#include "services/conditions/condition_error.h"
#include "services/conditions/content_keywords.h"
#include "services/conditions/file_conditions.h"
#include "services/conditions/path_conditions.h"
#include "services/conditions/relative_time.h"

#include "support/await_task.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

using namespace quillmarsh;
using quillmarsh::test::awaitTask;
using quillmarsh::test::TempFolder;
using Op = ConditionOperator;

namespace {

// value stays an optional so that a condition with no value can be told from one holding an empty
// text.
ConditionItem condition(ConditionType type, Op op, std::optional<QString> value) {
    ConditionItem item;
    item.type = type;
    item.operator_ = op;
    item.value = std::move(value);
    return item;
}

// One row of a table test. Rows for size and content leave subject empty, because those tests
// write their own file.
struct KindCase {
    const char *subject; // a path, or a file name inside the test folder
    Op op;
    const char *value; // nullptr: no value
    bool matches;
    const char *reason;
};

std::optional<QString> valueOf(const KindCase &c) {
    return c.value ? std::optional(QString::fromUtf8(c.value)) : std::nullopt;
}

void expectAnswer(const EvaluationResult &result, const KindCase &c) {
    // The (none) text keeps a null value from being streamed as a C string.
    EXPECT_EQ(result.matches, c.matches) << c.subject << " / " << (c.value ? c.value : "(none)");
    // The reason is compared in full, so a change of wording or punctuation in an evaluator must
    // be made in these tables too.
    EXPECT_EQ(result.reason, QString::fromUtf8(c.reason));
}

// Sets access and modification time to the same instant. Microseconds are split into whole seconds
// and nanoseconds: 1700000000123456 becomes 1700000000 s and 123456000 ns. The time must not lie
// before 1970, as the remainder would then be negative and utimensat would refuse it.
void setModified(const QString &path, const DateTime &time) {
    const int64_t us = time.utcMicros();
    const struct timespec times[2] = {{us / 1000000, (us % 1000000) * 1000},
                                      {us / 1000000, (us % 1000000) * 1000}};
    // ASSERT leaves only this helper when it fails; the calling test goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

class FileNameTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(FileNameTest, ComparesTheBaseNameWithoutItsLastExtension) {
    const KindCase &c = GetParam();
    expectAnswer(evaluateFileNameMatch(c.subject, condition(ConditionType::fileNameMatch, c.op, valueOf(c))),
                 c);
}

// Only the last extension is cut, so report.final.pdf gives report.final, and the leading dot of
// .bashrc does not start an extension. A broken pattern and an absent value both give an ordinary
// non-match with the usual reason.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNameTest,
    ::testing::Values(
        KindCase{"/d/report.final.pdf", Op::equals, "report.final", true, "文件名匹配: report.final"},
        KindCase{"/d/report.final.pdf", Op::equals, "Report.final", false, "文件名不匹配: report.final"},
        KindCase{"/d/.bashrc", Op::startsWith, ".bash", true, "文件名匹配: .bashrc"},
        KindCase{"/d/IMG_2041.jpg", Op::matches, "^IMG_\\d+$", true, "文件名匹配: IMG_2041"},
        KindCase{"/d/IMG_2041.jpg", Op::matches, "[", false, "文件名不匹配: IMG_2041"},
        KindCase{"/d/notes.txt", Op::equals, nullptr, false, "文件名不匹配: notes"}));

class ExtensionTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ExtensionTest, ComparesTheLowerCasedExtension) {
    const KindCase &c = GetParam();
    expectAnswer(
        evaluateExtensionFilter(c.subject, condition(ConditionType::extensionFilter, c.op, valueOf(c))), c);
}

// A comma turns the value into a list whose pieces must equal the extension as a whole: pg alone
// is found inside jpg, but pg,png does not match it. Pieces are trimmed, lower-cased and stripped
// of a leading dot, so " .Mp3" matches mp3. With notContains the list becomes an exclusion list,
// with its own reason texts.
INSTANTIATE_TEST_SUITE_P(
    Extensions, ExtensionTest,
    ::testing::Values(
        // A leading dot alone is no extension; only the last extension counts.
        KindCase{"/d/.DS_Store", Op::contains, "ds_store", false, "扩展名不匹配: "},
        KindCase{"/d/a.TAR.GZ", Op::contains, ".gz", true, "扩展名匹配: gz"},
        KindCase{"/d/a.TAR.GZ", Op::contains, "tar.gz", false, "扩展名不匹配: gz"},
        // A single value is a text comparison, so contains is a substring test.
        KindCase{"/d/photo.jpg", Op::contains, "pg", true, "扩展名匹配: jpg"},
        KindCase{"/d/photo.jpg", Op::contains, "pg,png", false, "扩展名不在列表中: jpg"},
        KindCase{"/d/song.MP3", Op::contains, "wav, .Mp3", true, "扩展名匹配: mp3"},
        KindCase{"/d/song.mp3", Op::notContains, "mp3,wav", false, "扩展名在排除列表中: mp3"},
        KindCase{"/d/song.flac", Op::notContains, "mp3,wav", true, "扩展名不在排除列表中: flac"},
        // A trailing comma leaves an empty piece, which a file without extension matches.
        KindCase{"/d/README", Op::equals, "jpg,", true, "扩展名匹配: "}));

// A match here means that the file may stay: a path below the excluded folder answers false.
class PathExcludeTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(PathExcludeTest, ExcludesOnlyPathsStrictlyBelowTheFolder) {
    const KindCase &c = GetParam();
    expectAnswer(evaluatePathExclude(c.subject, condition(ConditionType::pathExclude, c.op, valueOf(c))), c);
}

// Paths are normalised before they are compared, so /data//Temp/./sub/y.txt lies below
// /data/Temp/, but the reason quotes both as they were given. The root needs care: it already ends
// in a slash, and adding another would make a prefix that /data/x.txt does not start with. An
// empty or absent folder excludes nothing.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathExcludeTest,
    ::testing::Values(KindCase{"/data/Temp/x.txt", Op::equals, "/data/Temp", false,
                               "路径被排除: /data/Temp/x.txt → /data/Temp"},
                      KindCase{"/data//Temp/./sub/y.txt", Op::equals, "/data/Temp/", false,
                               "路径被排除: /data//Temp/./sub/y.txt → /data/Temp/"},
                      // A sibling whose name merely begins with the folder's name, and the folder itself.
                      KindCase{"/data/Temp2/z.txt", Op::equals, "/data/Temp", true, "路径不在排除范围内"},
                      KindCase{"/data/Temp", Op::equals, "/data/Temp", true, "路径不在排除范围内"},
                      // Paths compare exactly on this platform.
                      KindCase{"/data/temp/x.txt", Op::equals, "/data/Temp", true, "路径不在排除范围内"},
                      KindCase{"/data/x.txt", Op::equals, "/", false, "路径被排除: /data/x.txt → /"},
                      KindCase{"/data/x.txt", Op::equals, "", true, "排除路径为空，默认放行"},
                      KindCase{"/data/x.txt", Op::equals, nullptr, true, "排除路径为空，默认放行"}));

class FileSizeTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(FileSizeTest, ComparesTheLengthWithTheParsedSize) {
    const KindCase &c = GetParam();
    TempFolder folder;
    // The file holds exactly 10 bytes, the length that the rows compare against.
    const FileHandle file(folder.write("ten.bin", "0123456789"));
    expectAnswer(evaluateFileSizeCheck(file, condition(ConditionType::fileSizeCheck, c.op, valueOf(c))), c);
}

// A text that is no size counts as 0 bytes, as the reason for abc shows, and is not reported as an
// error. An absent value with greaterThan matches 10 bytes, just as a target of 0 would. Time
// operators such as before have no meaning for sizes and give a non-match.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FileSizeTest,
    ::testing::Values(KindCase{"", Op::equals, "10", true, "文件大小符合: 10 B"},
                      KindCase{"", Op::greaterThan, "10MB", false, "文件大小不符合: 10 B (目标: 10.0 MB)"},
                      KindCase{"", Op::lessThan, "1.5kb", true, "文件大小符合: 10 B"},
                      KindCase{"", Op::equals, "abc", false, "文件大小不符合: 10 B (目标: 0 B)"},
                      KindCase{"", Op::notEquals, "-3", true, "文件大小符合: 10 B"},
                      KindCase{"", Op::greaterThan, nullptr, true, "文件大小符合: 10 B"},
                      KindCase{"", Op::before, "1", false, "文件大小不符合: 10 B (目标: 1 B)"}));

TEST(FileSize, RaisesWhenTheFileVanishedAfterTheHandleWasMade) {
    TempFolder folder;
    const FileHandle file(folder.file("gone.bin"));
    // The target is 0 on purpose: if a vanished file were taken for an empty one, equals would
    // match instead of throwing.
    EXPECT_THROW(evaluateFileSizeCheck(file, condition(ConditionType::fileSizeCheck, Op::equals, "0")),
                 ConditionError);
}

// Local time follows TZ while the guard lives.
class TimeZoneGuard {
public:
    // The text is copied into old_ before setenv, which may invalidate the pointer that getenv
    // returned.
    explicit TimeZoneGuard(const char *zone) : old_(std::getenv("TZ") ? std::getenv("TZ") : "") {
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZoneGuard() {
        // An empty old_ stands for no earlier value, so TZ is removed instead of set.
        old_.empty() ? unsetenv("TZ") : setenv("TZ", old_.c_str(), 1);
        tzset();
    }

private:
    std::string old_;
};

TEST(ModifiedTime, DayCountsMeetAtLocalMidnightInEveryZone) {
    for (const char *zone : {"Asia/Shanghai", "America/New_York"}) {
        // Created inside the loop, so the previous zone is restored before the next one is set. It
        // must come before midnight is computed.
        TimeZoneGuard guard(zone);
        TempFolder folder;
        const QString path = folder.write("m.txt", "x");
        const DateTime midnight = *parseRelativeTime("0");
        const auto check = [&](Op op, const char *value) {
            // A new handle for each call, because the test changes the modification time between
            // checks and a handle may hold the status it read earlier.
            return evaluateModifiedTimeCheck(FileHandle(path),
                                             condition(ConditionType::modifiedTimeCheck, op, QString(value)));
        };
        // 00:30 today. Only the distance from midnight counts, not the current time, so the checks
        // hold even if this lies in the future.
        setModified(path, midnight.addSecs(30 * 60));
        EXPECT_TRUE(check(Op::after, "0").matches) << zone;
        EXPECT_TRUE(check(Op::equals, "0").matches) << zone;
        EXPECT_FALSE(check(Op::before, " 0 ").matches) << zone;
        EXPECT_EQ(check(Op::equals, "0").reason,
                  "修改时间符合: " + formatFileTime(midnight.addSecs(30 * 60)));

        // 23:30 yesterday: less than an hour from the time above, yet it now equals day 1 and no
        // longer day 0.
        setModified(path, midnight.addSecs(-30 * 60));
        EXPECT_FALSE(check(Op::after, "0").matches) << zone;
        EXPECT_TRUE(check(Op::equals, "1").matches) << zone;
        EXPECT_EQ(check(Op::equals, "0").reason,
                  "修改时间不符合: " + formatFileTime(midnight.addSecs(-30 * 60)));
    }
}

TEST(ModifiedTime, AcceptsIsoDatesAndRefusesOtherTexts) {
    TempFolder folder;
    const QString path = folder.write("m.txt", "x");
    setModified(path, DateTime::fromUtcMicros(1700000000123456)); // 2023-11-14 22:13:20.123456Z
    // Made after the time was set, so one handle can serve all the checks below.
    const FileHandle file(path);
    const auto check = [&](Op op, const char *value) {
        return evaluateModifiedTimeCheck(file,
                                         condition(ConditionType::modifiedTimeCheck, op, QString(value)));
    };
    EXPECT_TRUE(check(Op::before, "2023-11-14T22:13:21Z").matches);
    // The file is only 0.123456 s later than this target, so the comparison must keep the
    // fraction; cutting to whole seconds would make the two equal.
    EXPECT_TRUE(check(Op::after, "2023-11-14 22:13:20Z").matches);
    EXPECT_TRUE(check(Op::before, "2024-01-01").matches);
    EXPECT_TRUE(check(Op::after, "2023-11-14T22:13:20Z").reason.endsWith(".123456"));
    // A day that is not in the calendar, such as 30 February, is refused like free text. The
    // answer is a non-match with a fixed reason, not an exception.
    for (const char *bad : {"soon", "", "2023-02-30"}) {
        const EvaluationResult result = check(Op::before, bad);
        EXPECT_FALSE(result.matches);
        EXPECT_EQ(result.reason, "无效的时间格式") << bad;
    }
}

// Neither time can be set to a chosen value the way setModified() sets the modification time, so
// the test relies on the file having been made today and checks only the start of the reason.
TEST(CreationTime, ReadsTheBirthTimeOrTheChangeTime) {
    TempFolder folder;
    const FileHandle file(folder.write("c.txt", "x"));
    const auto check = [&](Op op, const char *value) {
        return evaluateCreationTimeCheck(file,
                                         condition(ConditionType::creationTimeCheck, op, QString(value)));
    };
    // Made just now: today, after today's midnight, and not before it.
    EXPECT_TRUE(check(Op::equals, "0").matches);
    EXPECT_TRUE(check(Op::after, "0").reason.startsWith("创建时间符合: "));
    EXPECT_TRUE(check(Op::before, "0").reason.startsWith("创建时间不符合: "));
}

// Each test gets a new fixture and so its own folder, which keeps a .hidden file from affecting
// other tests.
class FileAttributesTest : public ::testing::Test {
protected:
    EvaluationResult check(const QString &path, const char *value) {
        // The operator is fixed to equals; the expected attributes are carried by the JSON text in
        // value.
        return evaluateFileAttributesCheck(FileHandle(path), condition(ConditionType::fileAttributesCheck,
                                                                       Op::equals, QString::fromUtf8(value)));
    }
    TempFolder folder;
};

TEST_F(FileAttributesTest, AMissingKeyRequiresTheAttributeOffWhileIgnoreSkipsIt) {
    const QString plain = folder.write("plain.txt", "x");
    const QString readOnly = folder.write("locked.txt", "x");
    // Takes the write permission from owner, group and others, which is what makes the file
    // read-only here.
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    const QString dotHidden = folder.write(".dot.txt", "x");
    const QString listedHidden = folder.write("listed.txt", "x");
    // A file can be hidden in two ways: by a leading dot in its name, or by being listed in a
    // .hidden file in the same folder, one name per line.
    folder.write(".hidden", "listed.txt\n");

    // For each key, null and "ignore" in any case leave the attribute out of the decision, while
    // true may be a boolean or a text. In the third row hidden is not given and is therefore
    // expected to be false; that part holds, but readOnly fails, and one failure is enough for a
    // non-match.
    const struct {
        QString path;
        const char *value;
        bool matches;
        const char *reason;
    } cases[] = {
        {plain, R"({"readOnly":"ignore","hidden":"ignore"})", true, "文件属性匹配: 只读=忽略, 隐藏=忽略"},
        {plain, R"({"readOnly":null,"hidden":"IGNORE"})", true, "文件属性匹配: 只读=忽略, 隐藏=忽略"},
        {plain, R"({"readOnly":"true"})", false,
         "文件属性不匹配: 只读=false(期望=true), 隐藏=false(期望=false)"},
        {readOnly, R"({"readOnly":"true"})", true,
         "文件属性匹配: 只读=true(期望=true), 隐藏=false(期望=false)"},
        {readOnly, R"({"readOnly":true,"hidden":"ignore"})", true,
         "文件属性匹配: 只读=true(期望=true), 隐藏=忽略"},
        // Not an object: both attributes are required off.
        {dotHidden, "hidden", false, "文件属性不匹配: 只读=false(期望=false), 隐藏=true(期望=false)"},
        {listedHidden, R"({"readOnly":"ignore","hidden":"true"})", true,
         "文件属性匹配: 只读=忽略, 隐藏=true(期望=true)"},
    };
    for (const auto &c : cases) {
        const EvaluationResult result = check(c.path, c.value);
        EXPECT_EQ(result.matches, c.matches) << c.path.toStdString() << " " << c.value;
        EXPECT_EQ(result.reason, QString::fromUtf8(c.reason));
    }
}

class ContentKeywordTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ContentKeywordTest, FindsKeywordsInTheText) {
    const KindCase &c = GetParam();
    TempFolder folder;
    // The text is 19 + 13 = 32 bytes long, which the maxBytes rows depend on.
    const QString path = folder.write("memo.txt", "Invoice Alpha 2024\nbeta release\n");
    const ConditionItem item = condition(ConditionType::contentKeywordMatch, c.op, valueOf(c));
    // Tiny chunks too, so that keywords fall across chunk boundaries.
    for (const qint64 chunk : {kContentChunkBytes, qint64{3}}) {
        // Both chunk sizes must give the same answer and reason. With chunks of three bytes, Alpha
        // at offset 8 is spread over three reads: A, lph and a.
        expectAnswer(awaitTask(evaluateContentKeywordMatch(FileHandle(path), item, chunk)), c);
    }
}

// A plain comma list needs one keyword to be found, and [ALL] needs all of them. The [ALL] row
// with notContains still fails when keywords are absent and names them, so the operator does not
// turn that answer round. Up to five keywords are accepted; six are refused before any search. The
// maxBytes limit is inclusive: 32 bytes pass a limit of 32 but are skipped at 31. A JSON value
// adds caseSensitive and maxBytes, which may also be given as texts.
INSTANTIATE_TEST_SUITE_P(
    Keywords, ContentKeywordTest,
    ::testing::Values(
        KindCase{"", Op::contains, "zeta, alpha", true, "内容关键字匹配: zeta, alpha"},
        KindCase{"", Op::contains, "zeta", false, "内容关键字不匹配: zeta"},
        KindCase{"", Op::notContains, "zeta,BETA", false, "内容包含关键字: BETA"},
        KindCase{"", Op::notContains, "zeta", true, "内容关键字匹配: zeta"},
        KindCase{"", Op::contains, "[ALL]alpha, release", true, "内容包含全部关键字: alpha, release"},
        KindCase{"", Op::notContains, "[ALL]alpha,gamma,delta", false,
                 "内容未包含全部关键字，缺少: gamma, delta"},
        KindCase{"", Op::contains, "  ", false, "关键字为空"},
        KindCase{"", Op::contains, "[ALL] , ", false, "关键字为空"},
        KindCase{"", Op::contains, "a,b,c,d,e,f", false, "关键字过多（6个），最多支持5个"},
        KindCase{"", Op::contains, "a,b,c,d,e", true, "内容关键字匹配: a,b,c,d,e"},
        KindCase{"", Op::contains, R"({"keyword":"ALPHA","caseSensitive":true})", false,
                 "内容关键字不匹配: ALPHA"},
        KindCase{"", Op::contains, R"({"keyword":"Alpha","caseSensitive":"yes"})", true,
                 "内容关键字匹配: Alpha"},
        KindCase{"", Op::contains, R"({"keyword":"alpha","maxBytes":31})", false,
                 "文件过大，跳过内容匹配: 32 bytes > 31 bytes"},
        KindCase{"", Op::contains, R"({"keyword":"alpha","maxBytes":"32"})", true, "内容关键字匹配: alpha"}));

TEST(ContentKeyword, FindsACharacterSplitBetweenChunks) {
    TempFolder folder;
    // Each of these characters takes three bytes; chunks of two split every one of them.
    const QString path = folder.write("cn.txt", QString("前言：年度发票汇总").toUtf8());
    const ConditionItem item = condition(ConditionType::contentKeywordMatch, Op::contains, QString("发票"));
    // The keyword fills bytes 15 to 20. Chunks of four break it after bytes 15 and 19, inside both
    // characters, so the reader has to carry an incomplete sequence over to the next chunk. With
    // chunks of one, no read holds a whole character.
    for (const qint64 chunk : {qint64{1}, qint64{2}, qint64{4}}) {
        EXPECT_TRUE(awaitTask(evaluateContentKeywordMatch(FileHandle(path), item, chunk)).matches) << chunk;
    }
}

TEST(ContentKeyword, IgnoresCaseBeyondAsciiToo) {
    TempFolder folder;
    // Lowering İ gives two code points, i and U+0307, so text and keyword can change length.
    // U+10400 takes two UTF-16 units and has a lower case only as a pair; folding unit by unit
    // would miss it.
    const struct {
        const char *content;
        const char *keyword;
    } cases[] = {
        {"GRÖSSE ÄRGER", "grösse"},
        {"GRÖSSE ÄRGER", "ärger"},
        // Characters that do not lower one to one.
        {"İSTANBUL", "i\u0307stanbul"},
        {"\U00010400", "\U00010428"},
    };
    for (const auto &c : cases) {
        const QString path = folder.write("t.txt", QByteArray(c.content));
        const ConditionItem item =
            condition(ConditionType::contentKeywordMatch, Op::contains, QString::fromUtf8(c.keyword));
        EXPECT_TRUE(awaitTask(evaluateContentKeywordMatch(FileHandle(path), item)).matches) << c.keyword;
    }
}

TEST(ContentKeyword, AnswersAReadFailure) {
    TempFolder folder;
    const QString path = folder.write("swap.txt", "x");
    const FileHandle file(path);
    // Confirms that the handle saw an existing file before the swap.
    ASSERT_TRUE(file.exists());
    // Replaced by a folder after its status was read.
    QFile::remove(path);
    // The file has to be removed first, since mkdir fails while its name is taken. A folder cannot
    // be opened for reading as a file, which causes the failure.
    QDir().mkdir(path);
    const EvaluationResult result = awaitTask(evaluateContentKeywordMatch(
        file, condition(ConditionType::contentKeywordMatch, Op::contains, QString("x"))));
    // Unlike the size check, which throws for a vanished file, a failed content read is answered
    // as a non-match that carries its cause.
    EXPECT_FALSE(result.matches);
    EXPECT_TRUE(result.reason.startsWith("内容读取失败: ")) << result.reason.toStdString();
}
