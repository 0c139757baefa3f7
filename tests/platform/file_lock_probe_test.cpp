#include "platform/file_lock_probe.h"

#include "platform/folder_names.h"

#include "support/held_lock.h"
#include "support/test_environment.h"

#include <QFile>

#include <utility>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quillmarsh::platform {
namespace {

using test::HeldLock;
using test::TempFolder;

TEST(FileLockProbeTest, OfficeLockFilesBesideTheFileMeanLocked) {
    TempFolder dir;
    const QString doc = dir.write("report.docx", "x");
    EXPECT_FALSE(FileLockProbe::isLocked(doc));

    dir.write("~$report.docx");
    EXPECT_TRUE(FileLockProbe::isLocked(doc));
    QFile::remove(dir.file("~$report.docx"));

    // Each marker alone locks the file; a marker naming another file does not.
    for (const char *marker : {".~lock.report.docx#", ".~report.docx"}) {
        dir.write(marker);
        EXPECT_TRUE(FileLockProbe::isLocked(doc)) << marker;
        QFile::remove(dir.file(marker));
    }
    dir.write(".~lock.other.docx#");
    EXPECT_FALSE(FileLockProbe::isLocked(doc));
}

TEST(FileLockProbeTest, FolderNamesReadOnceAnswerAsTheExactLookUps) {
    TempFolder dir;
    const QString doc = dir.write("report.docx", "x");
    const QString sheet = dir.write("sheet.ods", "x");
    const QString notes = dir.write("notes.txt", "x");
    const QString plain = dir.write("plain.txt", "x");
    const QString chinese = dir.write("报告.docx", "x");
    // The lock mark of sheet.ods is also the hidden mark of a file named "lock.sheet.ods#".
    const QString lockNamed = dir.write("lock.sheet.ods#", "x");
    dir.write("~$report.docx");
    dir.write(".~lock.sheet.ods#");
    dir.write("~$报告.docx");
    dir.write("~$");
    // A link counts only when it leads somewhere, as an exact look-up says.
    ASSERT_TRUE(QFile::link(doc, dir.file(".~notes.txt")));
    ASSERT_TRUE(QFile::link(dir.file("gone"), dir.file("~$plain.txt")));

    FolderNames names;
    for (const auto &[path, locked] : {std::pair{doc, true}, {sheet, true}, {notes, true}, {plain, false},
                                       {chinese, true}, {lockNamed, true}, {dir.file("other.txt"), false}}) {
        EXPECT_EQ(FileLockProbe::isLocked(path), locked) << path.toStdString();
        EXPECT_EQ(FolderNames::markExists(path), locked) << path.toStdString();
        EXPECT_EQ(names.holdsMarkFor(path), locked) << path.toStdString();
    }
    // The folder was read once: a mark that comes later is only seen by an exact look-up.
    dir.write("~$notes.ods");
    EXPECT_TRUE(FileLockProbe::isLocked(dir.file("notes.ods")));
    EXPECT_FALSE(names.holdsMarkFor(dir.file("notes.ods")));
    // A folder that cannot be read is asked name by name; so is a path spelled with a dot segment.
    EXPECT_FALSE(names.holdsMarkFor(dir.file("missing/a.docx")));
    EXPECT_TRUE(names.holdsMarkFor(dir.file("sub/../report.docx")));
}

TEST(FileLockProbeTest, OneOpenReadsTheStatusAndSeesALockHeldThroughAnotherOpenFile) {
    TempFolder dir;
    const QString path = dir.write("held.bin", "twelve bytes");
    const std::optional<FileFacts> byPath = readFileFacts(path);
    ASSERT_TRUE(byPath);

    const OpenedFileProbe free = FileLockProbe::probe(path, true);
    EXPECT_FALSE(free.recordLocked);
    ASSERT_TRUE(free.facts);
    EXPECT_EQ(free.facts->size, 12);
    EXPECT_EQ(free.facts->inode, byPath->inode);
    EXPECT_EQ(free.facts->device, byPath->device);
    EXPECT_EQ(free.facts->modifiedNs, byPath->modifiedNs);
    EXPECT_EQ(free.facts->created, byPath->created);

    {
        HeldLock lock(path);
        ASSERT_TRUE(lock.held());
        const OpenedFileProbe held = FileLockProbe::probe(path, true);
        EXPECT_TRUE(held.recordLocked);
        ASSERT_TRUE(held.facts);
        EXPECT_EQ(held.facts->inode, byPath->inode);
        // Without the status asked for, only the lock is answered.
        const OpenedFileProbe lockOnly = FileLockProbe::probe(path, false);
        EXPECT_TRUE(lockOnly.recordLocked);
        EXPECT_FALSE(lockOnly.facts);
        EXPECT_TRUE(FileLockProbe::isLocked(path));
    }
    EXPECT_FALSE(FileLockProbe::probe(path, true).recordLocked);

    // Missing, or a folder: no status, no lock.
    for (const QString &other : {dir.file("missing.bin"), dir.mkdir("folder")}) {
        const OpenedFileProbe probe = FileLockProbe::probe(other, true);
        EXPECT_FALSE(probe.facts) << other.toStdString();
        EXPECT_FALSE(probe.recordLocked) << other.toStdString();
    }
}

TEST(FileLockProbeTest, RecordLockOfAnotherProcessMeansLocked) {
    TempFolder dir;
    const QString path = dir.write("data.bin", "x");

    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other program: holds a classic write lock until told to let go.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const char ok = (fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0) ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        char done;
        (void)!::read(release[0], &done, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    EXPECT_TRUE(FileLockProbe::isLocked(path));

    (void)!::write(release[1], "x", 1);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(FileLockProbe::isLocked(path));
    for (int fd : {ready[0], ready[1], release[0], release[1]}) {
        ::close(fd);
    }
}

TEST(FileLockProbeTest, OwnLockAndMissingFileAreNotLocked) {
    TempFolder dir;
    const QString path = dir.write("mine.bin", "x");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
    EXPECT_FALSE(FileLockProbe::isLocked(path));
    ::close(fd);

    EXPECT_FALSE(FileLockProbe::isLocked(dir.file("missing.bin")));
}

} // namespace
} // namespace quillmarsh::platform
