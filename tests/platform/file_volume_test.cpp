/*
 * Checks whether two paths are judged to lie on one file system, including paths that do not exist
 * yet. The first test stays inside one temporary folder, and the second pairs it with a folder
 * under /dev/shm.
 */
#include "platform/file_volume.h"

#include "support/test_environment.h"

#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace quillmarsh::platform {
namespace {

using test::TempFolder;

// Either path may be one a chain has not made yet (a renamed source, a target in a new folder).
TEST(FileVolumeTest, PathsAreJudgedByTheirNearestExistingFolders) {
    TempFolder dir;
    const QString source = dir.write("a.txt");
    EXPECT_TRUE(FileVolume::isSameVolume(source, dir.file("a.txt")));
    // None of the three folders exists, so the look-up has to climb from not/yet/made to dir
    // itself.
    EXPECT_TRUE(FileVolume::isSameVolume(source, dir.file("not/yet/made/b.txt")));
    EXPECT_TRUE(FileVolume::isSameVolume(dir.file("renamed.txt"), dir.file("out/b.txt")));
}

TEST(FileVolumeTest, OtherFileSystemIsAnotherVolume) {
    TempFolder dir;
    QTemporaryDir shm(QStringLiteral("/dev/shm/quillmarsh-volume-XXXXXX"));
    struct stat a {};
    struct stat b {};
    // Comparing device numbers first keeps the test from failing where /dev/shm is unusable or the
    // temporary folder already lies on the same device.
    if (!shm.isValid() || ::stat(QFile::encodeName(dir.path()).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(shm.path()).constData(), &b) != 0 || a.st_dev == b.st_dev) {
        GTEST_SKIP() << "no second volume on this machine";
    }
    const QString source = dir.write("a.txt");
    EXPECT_FALSE(FileVolume::isSameVolume(source, shm.path() + "/new/a.txt"));
    EXPECT_FALSE(FileVolume::isSameVolume(dir.file("renamed.txt"), shm.path() + "/new/a.txt"));
}

} // namespace
} // namespace quillmarsh::platform
