/*
 * Checks the version numbering, the shortening of long names and the removal of empty folders. The
 * first two are computed from path strings alone, so their tests need no files. The vacuum tests
 * build real trees through the fixture, await the task and compare both the returned count and
 * what is left on disk. Limits are tested on both sides of the boundary, because names are
 * measured in encoded bytes and not in characters.
 */
#include "services/actions/file_utilities.h"

#include "platform/path_rules.h"
#include "services/actions/action_error.h"
#include "services/actions/file_step_fixture.h"
#include "support/await_task.h"

#include <QFile>
#include <QStringList>

namespace quillmarsh {
namespace {

using test::FileStepFixture;

struct VersionCase {
    const char *target;
    QStringList existing;
    const char *expected;
};

class GetNextVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(GetNextVersionTest, NextNumberAfterTheHighestOfTheSameName) {
    EXPECT_EQ(
        FileUtilities::instance().getNextVersion(QString::fromUtf8(GetParam().target), GetParam().existing),
        QString::fromUtf8(GetParam().expected));
}

// The highest number wins whatever the order of the list: 2 and 7 give 8. A file without a number
// counts as 0, so the next is V1. For the target a_V1.txt the whole of "a_V1" is the name, which
// makes a_V1_V2.txt its version 2 and the result V3, not a_V2.txt.
INSTANTIATE_TEST_SUITE_P(Cases, GetNextVersionTest,
                         ::testing::Values(
                             // Name ignoring case, extension not compared.
                             VersionCase{"/d/report.pdf",
                                         {"/d/report.pdf", "/d/report_V2.pdf", "/d/REPORT_v7.txt"},
                                         "/d/report_V8.pdf"},
                             VersionCase{"/d/report.pdf", {"/d/report.pdf"}, "/d/report_V1.pdf"},
                             // Other names, a number too large to read, and a non-greedy split of the name.
                             VersionCase{"/d/a.txt",
                                         {"/d/ab_V5.txt", "/d/a_V99999999999999999999999.txt", "/d/a_V3"},
                                         "/d/a_V4.txt"},
                             VersionCase{"/d/a_V1.txt", {"/d/a_V1_V2.txt"}, "/d/a_V1_V3.txt"},
                             VersionCase{"/d/noext", {"/d/noext_V1.bin"}, "/d/noext_V2"}));

TEST(TruncatePathTest, ShortPathsStayAsTheyAre) {
    // 251 letters and the 4 of ".txt" make exactly 255 bytes, the longest name that is still
    // accepted.
    const QString path = QStringLiteral("/data/") + QString(255 - 4, u'a') + QStringLiteral(".txt");
    EXPECT_EQ(FileUtilities::instance().truncatePath(path), path);
    EXPECT_FALSE(FileUtilities::isTooLong(path));
}

TEST(TruncatePathTest, LongNameIsCutToTheLimitInBytesWithAHash) {
    const QString folder = QStringLiteral("/data/") + QString(200, u'f');
    const QString longName = folder + u'/' + QString(300, u'n') + QStringLiteral(".txt");
    const QString cut = FileUtilities::instance().truncatePath(longName);
    const QString name = path_rules::baseName(cut);
    EXPECT_EQ(path_rules::parent(cut), folder);
    EXPECT_EQ(name.toUtf8().size(), 255);
    // 243 letters, 2 for "_V" and 4 for ".txt" leave 6 of the 255 bytes for the hash. The
    // extension is kept whole and the name gives way.
    EXPECT_TRUE(name.startsWith(QString(243, u'n') + QStringLiteral("_V"))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".txt")));
    // Deterministic, and a different name gives a different hash.
    EXPECT_EQ(FileUtilities::instance().truncatePath(longName), cut);
    // The last 10 characters are the 6 of the hash and ".txt". Comparing only these keeps the
    // differing letters n and m from deciding the result.
    EXPECT_NE(FileUtilities::instance()
                  .truncatePath(folder + u'/' + QString(300, u'm') + QStringLiteral(".txt"))
                  .right(10),
              cut.right(10));
}

TEST(TruncatePathTest, MultiByteNameIsNeverCutInsideACharacter) {
    // 100 characters of 3 bytes each: 300 bytes.
    const QString path = QStringLiteral("/data/") + QString(100, QChar(0x6587)) + QStringLiteral(".md");
    const QString name = path_rules::baseName(FileUtilities::instance().truncatePath(path));
    // With 2 bytes for "_V", 6 for the hash and 3 for ".md", 244 are left for the name. That holds
    // 81 characters of 3 bytes, 243 in all, so the result is 254 bytes and not the full 255.
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name);
    EXPECT_TRUE(name.startsWith(QString(81, QChar(0x6587)) + QStringLiteral("_V")));
}

// The limit is 255 bytes of the name's UTF-8 form, whatever the width of its characters.
TEST(TruncatePathTest, NamesAreMeasuredInUtf8BytesAtTheLimit) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Half of a surrogate pair has no valid UTF-8 form, so its case below takes the expected
    // answer from what toUtf8 really produces.
    const QChar loneSurrogate(char16_t(0xD800));
    // Each pair sits at 255 and 256 bytes: 127 * 2 + 1, 85 * 3 and 63 * 4 + 3 are the accepted
    // sides. Counting characters would let all of the multi-byte names through.
    const struct {
        QString name;
        bool tooLong;
    } cases[] = {
        {QString(255, u'a'), false},
        {QString(256, u'a'), true},
        {QString(127, QChar(0xE9)) + u'a', false},
        {QString(127, QChar(0xE9)) + QStringLiteral("ab"), true},
        {QString(85, QChar(0x6587)), false},
        {QString(85, QChar(0x6587)) + u'a', true},
        {emoji.repeated(63) + QStringLiteral("abc"), false},
        {emoji.repeated(63) + QStringLiteral("abcd"), true},
        {QString(252, u'a') + loneSurrogate, QString(QString(252, u'a') + loneSurrogate).toUtf8().size() > 255},
    };
    for (const auto &[name, tooLong] : cases) {
        EXPECT_EQ(FileUtilities::isTooLong(QStringLiteral("/data/") + name), tooLong) << name.size();
        // A trailing slash neither adds to the length nor leaves an empty name to be measured.
        EXPECT_EQ(FileUtilities::isTooLong(QStringLiteral("/data/") + name + u'/'), tooLong) << name.size();
    }
}

TEST(TruncatePathTest, FolderWithoutRoomForANameIsLeftAlone) {
    const QString path = QStringLiteral("/") + QString(4090, u'f') + QStringLiteral("/") + QString(20, u'n');
    // The last name has only 20 bytes, so it is the rest of the path that makes it too long: 1 +
    // 4090 + 1 + 20 = 4112 bytes. Callers must therefore expect that truncatePath can return a
    // path that is still too long.
    EXPECT_TRUE(FileUtilities::isTooLong(path));
    EXPECT_EQ(FileUtilities::instance().truncatePath(path), path);
}

class VacuumTest : public FileStepFixture {
protected:
    int vacuum(const QString &root) {
        return test::awaitTask(FileUtilities::instance().vacuumEmptyDirectories(root, protection()));
    }
};

TEST_F(VacuumTest, RemovesEmptyFoldersDeepestFirstButNeverTheRoot) {
    const QString root = dir.mkdir("a");
    dir.mkdir("a/b/c");
    dir.mkdir("a/kept/empty");
    dir.write("a/kept/file.txt");
    // The three are c, then b, which is empty only once c is gone, and kept/empty. The folder kept
    // stays because of its file.
    EXPECT_EQ(vacuum(root), 3);
    EXPECT_TRUE(QDir(root).exists());
    EXPECT_FALSE(QDir(dir.file("a/b")).exists());
    EXPECT_TRUE(QFile::exists(dir.file("a/kept/file.txt")));
    EXPECT_FALSE(QDir(dir.file("a/kept/empty")).exists());
    EXPECT_EQ(vacuum(root + u'/'), 0);
}

TEST_F(VacuumTest, LinksAreContentAndAreNeverFollowed) {
    const QString root = dir.mkdir("root");
    const QString outside = dir.mkdir("outside/empty");
    dir.mkdir("root/holder");
    // Without the link, holder would be empty and be removed, so the test cannot go on if the link
    // was not made.
    ASSERT_TRUE(QFile::link(dir.file("outside"), dir.file("root/holder/link")));
    EXPECT_EQ(vacuum(root), 0);
    EXPECT_TRUE(QDir(dir.file("root/holder")).exists());
    EXPECT_TRUE(QDir(outside).exists());
}

TEST_F(VacuumTest, ProtectedFoldersStayAndSoDoTheirParents) {
    const QString root = dir.mkdir("root");
    dir.mkdir("root/parent/guarded");
    dir.mkdir("root/free");
    blocked.insert(dir.file("root/parent/guarded"));
    // Only free is counted. The parent is not blocked itself; it stays because the guarded folder
    // is still in it.
    EXPECT_EQ(vacuum(root), 1);
    EXPECT_TRUE(QDir(dir.file("root/parent/guarded")).exists());
    EXPECT_FALSE(QDir(dir.file("root/free")).exists());
}

TEST_F(VacuumTest, MissingRootIsAnError) {
    const QString missing = dir.file("nowhere");
    // A missing root raises an error instead of returning 0, which would read as a folder with
    // nothing to remove.
    EXPECT_EQ(failureOf(FileUtilities::instance().vacuumEmptyDirectories(missing, protection())),
              QStringLiteral("根目录不存在: ") + missing);
}

} // namespace
} // namespace quillmarsh
