/*
 * Renames an entry so that an existing target makes the call fail instead of being replaced. The
 * kernel's no-replace flag is tried first; where it is not supported, the target name is claimed
 * by a step that itself fails on an existing name: making a folder, a hard link or an exclusively
 * created file. Failures are thrown with both names and the error number.
 */
#include "platform/no_replace_rename.h"

#include "platform/file_system_error.h"
#include "platform/linux/no_replace_rename_at.h"
#include "platform/path_rules.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmarsh::platform {

namespace {

[[noreturn]] void fail(const NameAt &from, const NameAt &to, int errorNumber) {
    throw FileSystemError::fromErrno(QStringLiteral("Cannot rename %1 to %2").arg(from.shown(), to.shown()),
                                     errorNumber);
}

void removeAt(const NameAt &entry, bool folder) {
    ::unlinkat(entry.folder, entry.name.constData(), folder ? AT_REMOVEDIR : 0);
}

// Renames onto an entry that we have just made ourselves; removes it again when the rename fails.
void renameOntoPlaceholder(const NameAt &from, const NameAt &to, bool folder) {
    if (::renameat(from.folder, from.name.constData(), to.folder, to.name.constData()) != 0) {
        // Saved first, because the removal may overwrite errno.
        const int error = errno;
        removeAt(to, folder);
        fail(from, to, error);
    }
}

} // namespace

QString NameAt::shown() const {
    return folderPath ? path_rules::join(*folderPath, text) : text;
}

void noReplaceRenameAt(const NameAt &from, const NameAt &to) {
    if (::renameat2(from.folder, from.name.constData(), to.folder, to.name.constData(), RENAME_NOREPLACE) ==
        0) {
        return;
    }
    const int error = errno;
    // EINVAL also comes from moving a folder into itself; the fallback then fails in its own
    // rename and removes the folder it made.
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        renameWithoutFlagAt(from, to);
        return;
    }
    fail(from, to, error);
}

void renameWithoutFlagAt(const NameAt &from, const NameAt &to) {
    struct stat info {};
    // Links are not followed: a link to a folder is itself renamed, by the branch for non-folders.
    if (::fstatat(from.folder, from.name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(from, to, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        // mkdir claims the name atomically; rename only replaces a folder that is still empty.
        if (::mkdirat(to.folder, to.name.constData(), 0700) != 0) {
            fail(from, to, errno);
        }
        renameOntoPlaceholder(from, to, true);
        return;
    }
    // linkat fails with EEXIST on a taken name. Until the unlink below, the file has both names,
    // so a stop in between loses no data.
    if (::linkat(from.folder, from.name.constData(), to.folder, to.name.constData(), 0) == 0) {
        if (::unlinkat(from.folder, from.name.constData(), 0) != 0) {
            const int error = errno;
            // Takes back the new name, leaving the file under its old one.
            removeAt(to, false);
            fail(from, to, error);
        }
        return;
    }
    const int linkError = errno;
    // Only errors meaning that this file cannot get another hard link lead on to the placeholder;
    // EEXIST, among others, ends here.
    if (linkError != EPERM && linkError != EOPNOTSUPP && linkError != EMLINK) {
        fail(from, to, linkError);
    }
    // O_EXCL makes the name ours or fails; the rename then replaces this empty file.
    const int placeholder =
        ::openat(to.folder, to.name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (placeholder < 0) {
        fail(from, to, errno);
    }
    ::close(placeholder);
    renameOntoPlaceholder(from, to, false);
}

void NoReplaceRename::rename(const QString &from, const QString &to) {
    // With AT_FDCWD, relative paths start at the working folder and absolute ones ignore it.
    noReplaceRenameAt({AT_FDCWD, nullptr, from}, {AT_FDCWD, nullptr, to});
}

void NoReplaceRename::renameWithoutFlag(const QString &from, const QString &to) {
    renameWithoutFlagAt({AT_FDCWD, nullptr, from}, {AT_FDCWD, nullptr, to});
}

} // namespace quillmarsh::platform
