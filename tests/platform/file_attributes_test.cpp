/*
 * Exercises the read-only and hidden attributes on real files in a temporary folder that each test
 * makes for itself. Read-only is carried by the write permission bits. Hidden comes either from a
 * leading dot in the name or from a line in the folder's .hidden file, so several tests look at
 * that file directly after setHidden. Failed changes surface as FileSystemError, while both
 * queries answer false for a missing path.
 */
#include "platform/file_attributes.h"
#include "platform/file_system_error.h"

#include "support/test_environment.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace quillmarsh::platform {
namespace {

using test::readFile;
using test::TempFolder;

TEST(FileAttributesTest, ReadOnlyFollowsEveryWriteBit) {
    TempFolder dir;
    const QString path = dir.write("a.txt", "x");
    EXPECT_FALSE(FileAttributes::isReadOnly(path));

    // Group write alone still counts as writable.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::WriteGroup);
    // The owner has no write bit here, so the answer has to come from the mode bits of all three
    // classes, not from what the current user may do.
    EXPECT_FALSE(FileAttributes::isReadOnly(path));

    FileAttributes::setReadOnly(path, true);
    EXPECT_TRUE(FileAttributes::isReadOnly(path));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    // Reading stays possible.
    EXPECT_EQ(readFile(path), "x");

    FileAttributes::setReadOnly(path, false);
    EXPECT_FALSE(FileAttributes::isReadOnly(path));
    // Only the owner's bit is required to come back; the group bit set earlier is left open.
    EXPECT_TRUE(QFileInfo(path).permissions() & QFile::WriteOwner);
}

TEST(FileAttributesTest, MissingPathIsNeitherAndCannotBeChanged) {
    TempFolder dir;
    const QString missing = dir.file("gone.txt");
    EXPECT_FALSE(FileAttributes::isReadOnly(missing));
    EXPECT_FALSE(FileAttributes::isHidden(missing));
    EXPECT_THROW(FileAttributes::setReadOnly(missing, true), FileSystemError);
    EXPECT_THROW(FileAttributes::setHidden(missing, true), FileSystemError);
    // The refused call must not leave a list behind that names a file which does not exist.
    EXPECT_FALSE(QFile::exists(dir.file(".hidden")));
}

TEST(FileAttributesTest, HiddenThroughTheFoldersListKeepsOtherNames) {
    TempFolder dir;
    const QString a = dir.write("a.txt");
    const QString b = dir.write("b.txt");
    dir.write(".hidden", "other\n");

    FileAttributes::setHidden(a, true);
    FileAttributes::setHidden(a, true); // listed once only
    EXPECT_TRUE(FileAttributes::isHidden(a));
    EXPECT_FALSE(FileAttributes::isHidden(b));
    // The new name goes on its own line after the existing one, and the second call adds nothing.
    EXPECT_EQ(readFile(dir.file(".hidden")), "other\na.txt\n");

    FileAttributes::setHidden(a, false);
    EXPECT_FALSE(FileAttributes::isHidden(a));
    EXPECT_EQ(readFile(dir.file(".hidden")), "other\n");
}

TEST(FileAttributesTest, ListOfOneNameGoesWhenTheNameIsCleared) {
    TempFolder dir;
    const QString a = dir.write("a.txt");
    FileAttributes::setHidden(a, true);
    // Without this check the last one would also pass if no list had ever been made.
    ASSERT_TRUE(QFile::exists(dir.file(".hidden")));
    FileAttributes::setHidden(a, false);
    EXPECT_FALSE(QFile::exists(dir.file(".hidden")));
}

TEST(FileAttributesTest, DotNameIsAlwaysHidden) {
    TempFolder dir;
    const QString dotted = dir.write(".profile");
    EXPECT_TRUE(FileAttributes::isHidden(dotted));
    EXPECT_NO_THROW(FileAttributes::setHidden(dotted, true));
    EXPECT_FALSE(QFile::exists(dir.file(".hidden")));
    // Taking a name off the list cannot show a dot file, so the request fails instead of silently
    // doing nothing.
    EXPECT_THROW(FileAttributes::setHidden(dotted, false), FileSystemError);
    EXPECT_TRUE(FileAttributes::isHidden(dotted));
}

TEST(FileAttributesTest, FoldersTakeBothAttributes) {
    TempFolder dir;
    const QString folder = dir.mkdir("sub");
    FileAttributes::setHidden(folder, true);
    EXPECT_TRUE(FileAttributes::isHidden(folder));
    FileAttributes::setReadOnly(folder, true);
    EXPECT_TRUE(FileAttributes::isReadOnly(folder));
    // Gives write permission back before dir goes out of scope, because an ordinary user cannot
    // remove entries from a folder without it.
    FileAttributes::setReadOnly(folder, false);
}

} // namespace
} // namespace quillmarsh::platform
