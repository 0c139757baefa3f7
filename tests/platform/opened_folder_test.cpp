/*
 * Checks that an OpenedFolder keeps referring to the folder it was opened on, whatever happens to
 * the path afterwards. Entries are addressed by a single name within that folder, both for reading
 * their status or locks and for renaming between two opened folders. Names that contain a path are
 * refused, and a link is treated as an entry of its own instead of being followed.
 */
#include "platform/file_system_error.h"
#include "platform/opened_folder.h"

#include "support/held_lock.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <gtest/gtest.h>

namespace quillmarsh::platform {
namespace {

using test::readFile;
using test::TempFolder;

using Kind = PathEntry::Kind;

// Returns 0 for a rename that went through and the error number otherwise, so that success and the
// various refusals can be compared in the same way.
int renameError(const OpenedFolder &from, const QString &name, const OpenedFolder &to,
                const QString &newName) {
    try {
        from.renameTo(name, to, newName);
    } catch (const FileSystemError &error) {
        return error.errorNumber();
    }
    return 0;
}

// Resolves links in the temporary folder's own path as well, so the comparison holds where that
// folder is itself reached through a link.
QString canonical(const QString &path) {
    return QFileInfo(path).canonicalFilePath();
}

// Both folders are renamed away and their names made links into other folders after they were
// opened: the rename still takes the file from the opened source into the opened destination.
TEST(OpenedFolderTest, ARenameLandsInTheOpenedFoldersWhateverTheirNamesLeadToNow) {
    TempFolder dir;
    const QString in = dir.mkdir("In");
    const QString out = dir.mkdir("Out");
    // The two files share a name but not their text, which later shows from which folder the file
    // was taken.
    dir.write("In/f.txt", "mine");
    dir.write("Vault/f.txt", "vault");
    dir.mkdir("Elsewhere");
    // Opened before any name is changed, since the test is about what these two objects refer to
    // after the swap.
    std::optional<OpenedFolder> source = OpenedFolder::open(in);
    std::optional<OpenedFolder> destination = OpenedFolder::open(out);
    ASSERT_TRUE(source && destination);
    EXPECT_TRUE(source->isReachedBy(in));

    // The folder has to move away first, because a link cannot be made under a name still in use.
    // The link then leads from the old name to the other folder.
    ASSERT_TRUE(QDir().rename(in, dir.file("In-old")));
    ASSERT_TRUE(QFile::link(dir.file("Vault"), in));
    ASSERT_TRUE(QDir().rename(out, dir.file("Out-old")));
    ASSERT_TRUE(QFile::link(dir.file("Elsewhere"), out));
    EXPECT_FALSE(source->isReachedBy(in));
    EXPECT_FALSE(destination->isReachedBy(out));
    EXPECT_TRUE(source->isReachedBy(dir.file("In-old")));

    // A rename by path would now take Vault/f.txt into Elsewhere. The checks that follow look at
    // all four folders to rule that out.
    EXPECT_EQ(renameError(*source, "f.txt", *destination, "g.txt"), 0);
    EXPECT_EQ(readFile(dir.file("Out-old/g.txt")), "mine");
    EXPECT_FALSE(QFile::exists(dir.file("In-old/f.txt")));
    EXPECT_EQ(readFile(dir.file("Vault/f.txt")), "vault");
    EXPECT_TRUE(QDir(dir.file("Elsewhere")).isEmpty());
}

TEST(OpenedFolderTest, OpensWhereTheLinksLeadAndReadsEntriesWithoutFollowingThem) {
    TempFolder dir;
    const QString real = dir.mkdir("Real");
    const QString file = dir.write("Real/f.txt", "f");
    ASSERT_TRUE(QFile::link(real, dir.file("Link")));
    ASSERT_TRUE(QFile::link(file, dir.file("Real/link.txt")));
    const std::optional<OpenedFolder> folder = OpenedFolder::open(dir.file("Link"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->realPath(), canonical(real));
    EXPECT_TRUE(folder->isReachedBy(real));
    EXPECT_TRUE(folder->isReachedBy(dir.file("Link")));

    const OpenedFolder::EntryStatus status = folder->statusOf("f.txt");
    // A plain file has the kind "other". Its inode and device must agree with what FileIdentity
    // reads by path, so that the two can be compared.
    EXPECT_EQ(status.entry.kind, Kind::other);
    EXPECT_EQ(status.entry.inode, FileIdentity::entryOf(file).inode);
    EXPECT_EQ(status.entry.device, FileIdentity::entryOf(file).device);
    ASSERT_TRUE(status.facts);
    // The file holds the single letter "f", hence one byte.
    EXPECT_EQ(status.facts->size, 1);
    EXPECT_EQ(status.facts->inode, status.entry.inode);
    // A link is read as itself: no facts of where it leads.
    const OpenedFolder::EntryStatus link = folder->statusOf("link.txt");
    EXPECT_EQ(link.entry.kind, Kind::link);
    EXPECT_FALSE(link.facts);
    EXPECT_EQ(folder->statusOf("missing").entry.kind, Kind::missing);
    // Names that would walk out of the folder name nothing in it.
    for (const QString name : {QStringLiteral(".."), QStringLiteral("../Real/f.txt"), QString()}) {
        EXPECT_EQ(folder->statusOf(name).entry.kind, Kind::missing) << name.toStdString();
    }

    // A path that is missing or leads to a file gives an empty result, not an exception.
    EXPECT_FALSE(OpenedFolder::open(dir.file("missing")));
    EXPECT_FALSE(OpenedFolder::open(file));
}

TEST(OpenedFolderTest, SeesARecordLockHeldOnANameButNoneThroughALink) {
    TempFolder dir;
    const QString locked = dir.write("In/locked.txt", "l");
    dir.write("In/free.txt", "f");
    ASSERT_TRUE(QFile::link(locked, dir.file("In/link.txt")));
    // The lock must be held until the last check, so this object stays in scope to the end.
    // Asserting that it was obtained keeps a failed setup from looking like a failed detection.
    const test::HeldLock held(locked);
    ASSERT_TRUE(held.held());
    const std::optional<OpenedFolder> folder = OpenedFolder::open(dir.file("In"));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->holdsRecordLock("locked.txt"));
    EXPECT_FALSE(folder->holdsRecordLock("free.txt"));
    // The link leads to the locked file, so a lookup that followed it would answer yes.
    EXPECT_FALSE(folder->holdsRecordLock("link.txt"));
    EXPECT_FALSE(folder->holdsRecordLock("missing.txt"));
    EXPECT_FALSE(folder->holdsRecordLock("../In/locked.txt"));
}

TEST(OpenedFolderTest, ARenameNeverReplacesNorLeavesItsFolders) {
    TempFolder dir;
    dir.write("In/a.txt", "a");
    dir.write("Out/a.txt", "taken");
    dir.write("Out/sub/b.txt", "b");
    const std::optional<OpenedFolder> source = OpenedFolder::open(dir.file("In"));
    const std::optional<OpenedFolder> destination = OpenedFolder::open(dir.file("Out"));
    ASSERT_TRUE(source && destination);

    EXPECT_EQ(renameError(*source, "a.txt", *destination, "a.txt"), EEXIST);
    EXPECT_EQ(renameError(*source, "missing", *destination, "c.txt"), ENOENT);
    // The folder sub exists and has no a.txt, so the rename would be possible by path. EINVAL
    // shows that the name itself is refused, for the new name here and for the old one in the next
    // line.
    EXPECT_EQ(renameError(*source, "a.txt", *destination, "sub/a.txt"), EINVAL);
    EXPECT_EQ(renameError(*source, "../Out/a.txt", *destination, "c.txt"), EINVAL);
    EXPECT_EQ(readFile(dir.file("In/a.txt")), "a");
    EXPECT_EQ(readFile(dir.file("Out/a.txt")), "taken");
    EXPECT_FALSE(QFile::exists(dir.file("Out/c.txt")));
    EXPECT_FALSE(QFile::exists(dir.file("Out/sub/a.txt")));

    // Within one folder as well.
    EXPECT_EQ(renameError(*source, "a.txt", *source, "b.txt"), 0);
    EXPECT_EQ(readFile(dir.file("In/b.txt")), "a");
}

} // namespace
} // namespace quillmarsh::platform
