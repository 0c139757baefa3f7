#include "platform/file_lock_probe.h"

#include "support/test_environment.h"

#include <QFile>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quillmarsh::platform {
namespace {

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
