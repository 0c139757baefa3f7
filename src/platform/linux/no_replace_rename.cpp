#include "platform/no_replace_rename.h"

#include "platform/file_system_error.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmarsh::platform {

namespace {

[[noreturn]] void fail(const QString &from, const QString &to, int errorNumber) {
    throw FileSystemError::fromErrno(QStringLiteral("Cannot rename %1 to %2").arg(from, to), errorNumber);
}

// Renames onto an entry that we have just made ourselves; removes it again when the rename fails.
void renameOntoPlaceholder(const QString &from, const QString &to, const QByteArray &src,
                           const QByteArray &dst, bool folder) {
    if (::rename(src.constData(), dst.constData()) != 0) {
        const int error = errno;
        folder ? ::rmdir(dst.constData()) : ::unlink(dst.constData());
        fail(from, to, error);
    }
}

} // namespace

void NoReplaceRename::rename(const QString &from, const QString &to) {
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0) {
        return;
    }
    const int error = errno;
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        renameWithoutFlag(from, to);
        return;
    }
    fail(from, to, error);
}

void NoReplaceRename::renameWithoutFlag(const QString &from, const QString &to) {
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    struct stat info {};
    if (::lstat(src.constData(), &info) != 0) {
        fail(from, to, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        // mkdir claims the name atomically; rename only replaces a folder that is still empty.
        if (::mkdir(dst.constData(), 0700) != 0) {
            fail(from, to, errno);
        }
        renameOntoPlaceholder(from, to, src, dst, true);
        return;
    }
    if (::link(src.constData(), dst.constData()) == 0) {
        if (::unlink(src.constData()) != 0) {
            const int error = errno;
            ::unlink(dst.constData());
            fail(from, to, error);
        }
        return;
    }
    const int linkError = errno;
    if (linkError != EPERM && linkError != EOPNOTSUPP && linkError != EMLINK) {
        fail(from, to, linkError);
    }
    const int placeholder = ::open(dst.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (placeholder < 0) {
        fail(from, to, errno);
    }
    ::close(placeholder);
    renameOntoPlaceholder(from, to, src, dst, false);
}

} // namespace quillmarsh::platform
