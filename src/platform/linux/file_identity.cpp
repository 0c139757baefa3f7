/*
 * Compares files by device and inode instead of by path, so different spellings, hard links, and a
 * symbolic link and its target count as one file. A path that cannot be examined matches nothing,
 * not even itself.
 */
#include "platform/file_identity.h"

#include <QFile>

#include <sys/stat.h>

namespace quillmarsh::platform {

bool FileIdentity::isSameFile(const QString &a, const QString &b) {
    struct stat first {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 && isFile(b, first.st_dev, first.st_ino);
}

bool FileIdentity::isFile(const QString &path, uint64_t device, uint64_t inode) {
    struct stat info {};
    // Inode numbers repeat across file systems, so the device has to match too.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_dev == device &&
           info.st_ino == inode;
}

PathEntry FileIdentity::entryOf(const QString &path) {
    struct stat info {};
    // Unlike the comparisons above, this looks at the entry itself, so a link answers with its own
    // inode.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return {};
    }
    const PathEntry::Kind kind = S_ISLNK(info.st_mode)  ? PathEntry::Kind::link
                                 : S_ISDIR(info.st_mode) ? PathEntry::Kind::folder
                                                         : PathEntry::Kind::other;
    return {kind, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

} // namespace quillmarsh::platform
