/*
 * Lists folders and walks trees on top of one directory stream wrapper, which turns raw entries
 * into a name, a path and a kind. Links are reported as links and not followed, so a walk cannot
 * run in circles through them. Direct listings throw when a folder cannot be read, while walkTree
 * and foldersDeepestFirst pass over such a folder and go on.
 */
#include "platform/folder_listing.h"

#include "platform/file_system_error.h"
#include "platform/path_rules.h"

#include <QFile>

#include <cerrno>
#include <optional>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace quillmarsh::platform {

namespace {

// One open folder, closed when it goes; entries come without "." and "..".
class OpenFolder {
public:
    explicit OpenFolder(const QString &folder) : folder_(folder), dir_(::opendir(QFile::encodeName(folder).constData())) {
        // Throwing here means the destructor does not run, so closedir() never gets a null stream.
        if (dir_ == nullptr) {
            throw FileSystemError::fromErrno(QStringLiteral("Cannot list ") + folder, errno);
        }
    }
    ~OpenFolder() { ::closedir(dir_); }
    // A copy would close the same stream twice.
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;

    // The next entry, or nullptr at the end; raises when reading fails.
    const dirent *next() {
        while (true) {
            // readdir() answers null both at the end and on failure; errno, cleared before each
            // read, tells them apart.
            errno = 0;
            const dirent *entry = ::readdir(dir_);
            if (entry == nullptr) {
                if (errno != 0) {
                    throw FileSystemError::fromErrno(QStringLiteral("Cannot read ") + folder_, errno);
                }
                return nullptr;
            }
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                // The entry belongs to the stream and may be overwritten by the next read, so
                // callers turn it into a FolderEntry before they ask again.
                return entry;
            }
        }
    }

private:
    QString folder_;
    DIR *dir_;
};

EntryKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode)) {
        return EntryKind::file;
    }
    if (S_ISDIR(mode)) {
        return EntryKind::folder;
    }
    if (S_ISLNK(mode)) {
        return EntryKind::link;
    }
    return EntryKind::other;
}

// The kind comes with the directory entry on most file systems, so an entry costs no status
// query of its own; where it does not, one query without following links.
EntryKind kindOf(const dirent &entry, const QString &path) {
    switch (entry.d_type) {
    case DT_REG:
        return EntryKind::file;
    case DT_DIR:
        return EntryKind::folder;
    case DT_LNK:
        return EntryKind::link;
    case DT_UNKNOWN: {
        struct stat info {};
        // An entry that vanished since it was read becomes "other" rather than ending the listing.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            return EntryKind::other;
        }
        return kindOfMode(info.st_mode);
    }
    default:
        return EntryKind::other;
    }
}

FolderEntry entryOf(const QString &folder, const dirent &entry) {
    const QString name = QFile::decodeName(entry.d_name);
    const QString path = path_rules::join(folder, name);
    return {name, path, kindOf(entry, path)};
}

// Each level keeps its stream open while it descends, so a deep tree holds one descriptor per
// level. A subfolder that cannot be read ends the whole collection with an exception.
void collectRegularFiles(const QString &folder, bool recursive, QStringList &files) {
    OpenFolder open(folder);
    while (const dirent *raw = open.next()) {
        const FolderEntry entry = entryOf(folder, *raw);
        if (entry.kind == EntryKind::file) {
            files.append(entry.path);
        } else if (recursive && entry.kind == EntryKind::folder) {
            collectRegularFiles(entry.path, recursive, files);
        }
    }
}

// The entries of a folder, or none when it cannot be listed (a walk passes over it).
std::optional<QList<FolderEntry>> listIfReadable(const QString &folder) {
    try {
        return listFolder(folder);
    } catch (const FileSystemError &) {
        return std::nullopt;
    }
}

// Reads a folder's entries whole before descending, so its stream is already closed. For top/a/b
// the order is top/a/b, top/a, top. A folder that cannot be listed is left out.
void collectDeepestFirst(const QString &folder, QStringList &ordered) {
    const std::optional<QList<FolderEntry>> entries = listIfReadable(folder);
    if (!entries) {
        return;
    }
    for (const FolderEntry &entry : *entries) {
        if (entry.kind == EntryKind::folder) {
            collectDeepestFirst(entry.path, ordered);
        }
    }
    ordered.append(folder);
}

} // namespace

QList<FolderEntry> listFolder(const QString &folder) {
    QList<FolderEntry> entries;
    OpenFolder open(folder);
    while (const dirent *entry = open.next()) {
        entries.append(entryOf(folder, *entry));
    }
    return entries;
}

// Stops at the first real entry, so a large folder costs no more than a small one.
bool isFolderEmpty(const QString &folder) {
    OpenFolder open(folder);
    return open.next() == nullptr;
}

QStringList foldersDeepestFirst(const QString &top) {
    QStringList ordered;
    collectDeepestFirst(top, ordered);
    return ordered;
}

// Calls enterFolder before a folder is listed; answering false skips it with everything below.
// Subfolders go to enterFolder and not to onEntry, which gets files, links and other entries.
void walkTree(const QString &top, const std::function<bool(const QString &folder)> &enterFolder,
              const std::function<void(const FolderEntry &entry)> &onEntry) {
    // A stack in place of recursion: of subfolders a and b, listed in that order, b is entered
    // first, with its subtree, and then a.
    std::vector<QString> pending{top};
    while (!pending.empty()) {
        const QString folder = pending.back();
        pending.pop_back();
        if (!enterFolder(folder)) {
            continue;
        }
        const std::optional<QList<FolderEntry>> entries = listIfReadable(folder);
        if (!entries) {
            continue;
        }
        for (const FolderEntry &entry : *entries) {
            if (entry.kind == EntryKind::folder) {
                pending.push_back(entry.path);
            } else {
                onEntry(entry);
            }
        }
    }
}

QStringList regularFilesIn(const QString &folder, bool recursive) {
    QStringList files;
    try {
        collectRegularFiles(folder, recursive, files);
    } catch (const FileSystemError &error) {
        // Names the folder the caller asked for, even when a subfolder failed, and keeps the error
        // number. Files found so far are dropped.
        throw FileSystemError::fromErrno(folder, error.errorNumber());
    }
    return files;
}

} // namespace quillmarsh::platform
