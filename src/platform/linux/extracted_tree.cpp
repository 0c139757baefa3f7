/*
 * Walks an unpacked folder without following links, either to remove what could lead out of it or
 * to add up file sizes. Both public methods share walkFolder, whose flag decides whether entries
 * that are neither folder nor regular file are removed on the way. Hard links are judged after the
 * walk, because only then are all names of a file within the folder known.
 */
#include "platform/extracted_tree.h"

#include "platform/file_system_error.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quillmarsh::platform {

namespace {

struct WalkedFile {
    QString path;
    nlink_t links = 0;
};

using InodeKey = std::pair<dev_t, ino_t>;

struct Walk {
    QStringList removed;
    // Keyed by device and inode together, since inode numbers are unique only within one file
    // system.
    std::map<InodeKey, std::vector<WalkedFile>> files;
    // Added up per name: a file of 10 bytes with two names in the folder counts as 20.
    int64_t bytes = 0;
};

void removeEntry(const QString &path, Walk &walk) {
    // An entry that has already vanished is as good as removed and is listed like the others.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        throw FileSystemError::fromErrno(QStringLiteral("Cannot remove %1").arg(path), errno);
    }
    walk.removed.append(path);
}

void walkFolder(const QString &folder, Walk &walk, bool removeUnsafe) {
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr) {
        throw FileSystemError::fromErrno(QStringLiteral("Cannot list %1").arg(folder), errno);
    }
    // The names are collected and the folder closed before any child is visited, so deep trees do
    // not pile up open descriptors and removals do not disturb the listing.
    std::vector<QString> children;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") {
            children.push_back(folder + u'/' + QFile::decodeName(name));
        }
    }
    ::closedir(dir);
    for (const QString &child : children) {
        struct stat info {};
        // lstat describes a link itself, so a link to a folder is not entered but lands in the
        // last branch.
        if (::lstat(QFile::encodeName(child).constData(), &info) != 0) {
            if (errno == ENOENT) {
                continue; // gone while we looked: the unpacking program may still be at work
            }
            throw FileSystemError::fromErrno(QStringLiteral("Cannot read %1").arg(child), errno);
        }
        if (S_ISDIR(info.st_mode)) {
            walkFolder(child, walk, removeUnsafe);
        } else if (S_ISREG(info.st_mode)) {
            walk.bytes += info.st_size;
            walk.files[{info.st_dev, info.st_ino}].push_back({child, info.st_nlink});
        } else if (removeUnsafe) {
            removeEntry(child, walk);
        }
    }
}

} // namespace

QStringList ExtractedTree::removeUnsafeEntries(const QString &folder) {
    Walk walk;
    walkFolder(folder, walk, true);
    // Hard links among the unpacked files are fine; a link count higher than the number of names
    // found here means the data is also reachable from outside the folder.
    for (const auto &[inode, names] : walk.files) {
        // With a link count of 3 and two names found, one name lies elsewhere and both names here
        // are removed; with a count of 2 they stay.
        if (names.front().links > names.size()) {
            for (const WalkedFile &file : names) {
                removeEntry(file.path, walk);
            }
        }
    }
    return walk.removed;
}

int64_t ExtractedTree::byteSize(const QString &folder) {
    Walk walk;
    walkFolder(folder, walk, false);
    return walk.bytes;
}

} // namespace quillmarsh::platform
