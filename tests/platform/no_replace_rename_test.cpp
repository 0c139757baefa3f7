/*
 * Runs the same expectations against two ways of renaming that must never replace an existing
 * target. Each call goes through errorOf(), which turns a thrown error into its number, and the
 * files are then read back to show that a refused rename changed nothing. A separate test covers a
 * target on another volume.
 */
#include "platform/file_system_error.h"
#include "platform/no_replace_rename.h"

#include "support/test_environment.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

namespace quillmarsh::platform {
namespace {

using test::readFile;
using test::TempFolder;

using RenameCall = std::function<void(const QString &, const QString &)>;

// Both the flagged rename and the fallback for file systems that reject the flag.
class NoReplaceRenameTest : public ::testing::TestWithParam<RenameCall> {};

// Gives 0 when the call did not throw. Only FileSystemError is caught, so another exception type
// fails the test.
int errorOf(const RenameCall &call, const QString &from, const QString &to) {
    try {
        call(from, to);
    } catch (const FileSystemError &error) {
        return error.errorNumber();
    }
    return 0;
}

TEST_P(NoReplaceRenameTest, MovesFilesAndFolders) {
    TempFolder dir;
    const QString file = dir.write("a.txt", "a");
    EXPECT_EQ(errorOf(GetParam(), file, dir.file("b.txt")), 0);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(readFile(dir.file("b.txt")), "a");

    dir.write("folder/inner.txt", "i");
    EXPECT_EQ(errorOf(GetParam(), dir.file("folder"), dir.file("moved")), 0);
    EXPECT_EQ(readFile(dir.file("moved/inner.txt")), "i");
    EXPECT_FALSE(QFile::exists(dir.file("folder")));
}

TEST_P(NoReplaceRenameTest, NeverReplacesWhatIsThere) {
    TempFolder dir;
    const QString a = dir.write("a.txt", "a");
    const QString b = dir.write("b.txt", "b");
    EXPECT_EQ(errorOf(GetParam(), a, b), EEXIST);
    EXPECT_EQ(readFile(a), "a");
    EXPECT_EQ(readFile(b), "b");

    // An empty folder is no free name either, for a file or for a folder.
    const QString empty = dir.mkdir("empty");
    const QString folder = dir.mkdir("folder");
    // A plain POSIX rename would refuse the file with EISDIR and would let the folder replace the
    // empty one. Both must be reported as EEXIST here.
    EXPECT_EQ(errorOf(GetParam(), a, empty), EEXIST);
    EXPECT_EQ(errorOf(GetParam(), folder, empty), EEXIST);
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_TRUE(QDir(folder).exists());
}

TEST_P(NoReplaceRenameTest, MissingSourceFailsAndLeavesNoPlaceholder) {
    TempFolder dir;
    EXPECT_EQ(errorOf(GetParam(), dir.file("missing"), dir.file("target")), ENOENT);
    // The error number alone is not enough: something left under the target name would make a
    // later rename to it fail with EEXIST.
    EXPECT_FALSE(QFile::exists(dir.file("target")));
}

// Wrapping both functions in RenameCall gives them one parameter type, so each test above runs
// once for each of them.
INSTANTIATE_TEST_SUITE_P(Ways, NoReplaceRenameTest,
                         ::testing::Values(RenameCall(&NoReplaceRename::rename),
                                           RenameCall(&NoReplaceRename::renameWithoutFlag)));

TEST(NoReplaceRenameOtherVolumeTest, ReportsOtherVolume) {
    TempFolder dir;
    QTemporaryDir shm(QStringLiteral("/dev/shm/quillmarsh-rename-XXXXXX"));
    if (!shm.isValid()) {
        GTEST_SKIP() << "no /dev/shm";
    }
    const QString a = dir.write("a.txt", "a");
    const int error = errorOf(&NoReplaceRename::rename, a, shm.path() + "/a.txt");
    // Success means that both folders are on one volume, where EXDEV cannot be provoked. Any other
    // error goes on to the check below and fails it.
    if (error == 0) {
        GTEST_SKIP() << "/dev/shm shares the temporary folder's volume";
    }
    EXPECT_EQ(error, EXDEV);
    EXPECT_EQ(readFile(a), "a");
}

} // namespace
} // namespace quillmarsh::platform
