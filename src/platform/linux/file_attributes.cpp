/*
 * Reads and changes the read-only and hidden state of a path: read-only through the write bits of
 * its mode, hidden through a leading dot or a line in the .hidden list of its folder. The getters
 * answer false for a path that cannot be examined, while the setters throw FileSystemError. Links
 * are followed for the mode, but the hidden state goes by the name given in the path.
 */
#include "platform/file_attributes.h"

#include "platform/file_system_error.h"
#include "platform/path_rules.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace quillmarsh::platform {

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
const QString kHiddenListName = QStringLiteral(".hidden");

QString hiddenListOf(const QString &path) {
    return path_rules::join(path_rules::parent(path_rules::normalize(path)), kHiddenListName);
}

QStringList readHiddenList(const QString &listPath) {
    QFile file(listPath);
    // A folder without a list is the ordinary case and means that no names are listed.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Skipping empty parts keeps the line break at the end of the list from becoming an empty
    // name.
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void writeHiddenList(const QString &listPath, const QStringList &names) {
    // When the last name goes, the list file goes with it; one that does not exist is fine.
    if (names.isEmpty()) {
        if (QFile::exists(listPath) && !QFile::remove(listPath)) {
            throw FileSystemError(QStringLiteral("Cannot remove ") + listPath, EIO);
        }
        return;
    }
    // Written whole and swapped in, so a crash never leaves the list half written.
    QSaveFile file(listPath);
    // Only commit replaces the old list, so a failure at any of the three steps leaves it in
    // place.
    if (!file.open(QIODevice::WriteOnly) || file.write((names.join(u'\n') + u'\n').toUtf8()) < 0 ||
        !file.commit()) {
        throw FileSystemError(
            QStringLiteral("Cannot write ") + listPath + QStringLiteral(": ") + file.errorString(), EIO);
    }
}

bool statPath(const QString &path, struct stat &info) {
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

bool FileAttributes::isReadOnly(const QString &path) {
    struct stat info {};
    // Read-only means that nobody has a write bit: mode 0444 is, 0464 is not. Whether this process
    // may write is not asked.
    return statPath(path, info) && (info.st_mode & kWriteBits) == 0;
}

bool FileAttributes::isHidden(const QString &path) {
    struct stat info {};
    if (!statPath(path, info)) {
        return false;
    }
    const QString name = path_rules::baseName(path);
    return name.startsWith(u'.') || readHiddenList(hiddenListOf(path)).contains(name);
}

void FileAttributes::setReadOnly(const QString &path, bool readOnly) {
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &info) != 0) {
        throw FileSystemError::fromErrno(QStringLiteral("Cannot read ") + path, errno);
    }
    // A mode belongs to the file, not to a name: through one of several names it would change
    // the file under its other names too, which may lie in guarded folders.
    if (!S_ISDIR(info.st_mode) && info.st_nlink > 1) {
        // Folders do not come here, because their link count can include the ".." entries of their
        // subfolders.
        throw FileSystemError(QStringLiteral("Refused: the file has %1 names (hard links), and changing its "
                                             "read-only state would change it under every name - ")
                                      .arg(info.st_nlink) +
                                  path,
                              EMLINK);
    }
    // Setting clears all three write bits, but clearing the state gives only the owner's back:
    // 0664 becomes 0444 and then 0644.
    const mode_t mode = readOnly ? (info.st_mode & ~kWriteBits) : (info.st_mode | S_IWUSR);
    // st_mode also carries the file type; the mask keeps the permission, setuid, setgid and sticky
    // bits.
    if (::chmod(native.constData(), mode & 07777) != 0) {
        throw FileSystemError::fromErrno(QStringLiteral("Cannot change permissions of ") + path, errno);
    }
}

void FileAttributes::setHidden(const QString &path, bool hidden) {
    struct stat info {};
    // Checked before the list is touched, so that a path that does not exist gets no line in it.
    if (!statPath(path, info)) {
        throw FileSystemError::fromErrno(QStringLiteral("Cannot read ") + path, errno);
    }
    const QString name = path_rules::baseName(path);
    if (name.startsWith(u'.')) {
        if (!hidden) {
            throw FileSystemError(QStringLiteral("A name beginning with a dot is always hidden: ") + path,
                                  EINVAL);
        }
        return;
    }
    const QString listPath = hiddenListOf(path);
    QStringList names = readHiddenList(listPath);
    // Already as wanted, in either direction, so the list is not rewritten and no name is added
    // twice.
    if (names.contains(name) == hidden) {
        return;
    }
    if (hidden) {
        names.append(name);
    } else {
        // A list written by another program may hold the name more than once.
        names.removeAll(name);
    }
    writeHiddenList(listPath, names);
}

} // namespace quillmarsh::platform
