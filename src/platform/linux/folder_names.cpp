#include "platform/folder_names.h"

#include "platform/path_rules.h"

#include <QFile>

#include <array>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmarsh::platform {

namespace {

constexpr const char *kOwnerPrefix = "~$";
constexpr const char *kLockPrefix = ".~lock.";
constexpr const char *kHiddenPrefix = ".~";

std::array<QString, 3> markNamesOf(const QString &name) {
    return {QLatin1String(kOwnerPrefix) + name, QLatin1String(kLockPrefix) + name + u'#',
            QLatin1String(kHiddenPrefix) + name};
}

bool startsWith(const char *name, const char *prefix) {
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// The file names an entry is a mark for (an entry ".~lock.a#" is both the lock mark of "a" and
// the hidden mark of "lock.a#"); none for most entries, which are never decoded.
QStringList markedNamesOf(const char *entry) {
    QStringList named;
    if (startsWith(entry, kOwnerPrefix)) {
        named << QFile::decodeName(entry + std::strlen(kOwnerPrefix));
    } else if (startsWith(entry, kHiddenPrefix)) {
        named << QFile::decodeName(entry + std::strlen(kHiddenPrefix));
        const std::size_t length = std::strlen(entry);
        if (startsWith(entry, kLockPrefix) && length > std::strlen(kLockPrefix) && entry[length - 1] == '#') {
            named << QFile::decodeName(QByteArray(entry + std::strlen(kLockPrefix),
                                                  static_cast<qsizetype>(length - std::strlen(kLockPrefix) - 1)));
        }
    }
    return named;
}

bool isLink(const QString &folder, const dirent &entry) {
    if (entry.d_type != DT_UNKNOWN) {
        return entry.d_type == DT_LNK;
    }
    struct stat info {};
    const QByteArray path = QFile::encodeName(path_rules::join(folder, QFile::decodeName(entry.d_name)));
    return ::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The marks of a folder's files; absent when the folder cannot be read to its end.
std::optional<QHash<QString, FolderNames::Marks>> marksIn(const QString &folder) {
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr) {
        return std::nullopt;
    }
    QHash<QString, FolderNames::Marks> marks;
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        for (const QString &name : markedNamesOf(entry->d_name)) {
            FolderNames::Marks &kept = marks[name];
            if (isLink(folder, *entry)) {
                kept.links << QFile::decodeName(entry->d_name);
            } else {
                kept.plain = true;
            }
        }
        errno = 0;
    }
    const bool complete = errno == 0;
    ::closedir(dir);
    return complete ? std::optional(std::move(marks)) : std::nullopt;
}

bool existsIn(const QString &folder, const QString &name) {
    return QFile::exists(path_rules::join(folder, name));
}

} // namespace

bool FolderNames::markExists(const QString &path) {
    // The folder is looked up once and each mark inside it, in place of three whole paths.
    const int folder = ::open(QFile::encodeName(path_rules::parent(path)).constData(),
                              O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return false;
    }
    bool found = false;
    for (const QString &mark : markNamesOf(path_rules::baseName(path))) {
        // Links followed: a mark that is a link counts only when what it leads to exists.
        if (::faccessat(folder, QFile::encodeName(mark).constData(), F_OK, 0) == 0) {
            found = true;
            break;
        }
    }
    ::close(folder);
    return found;
}

std::shared_ptr<const FolderNames::Folder> FolderNames::folderOf(const QString &path, QStringView asWritten) {
    if (last_ && asWritten == lastAsWritten_) {
        return last_;
    }
    const QString folder = path_rules::parent(path);
    auto found = folders_.constFind(folder);
    if (found == folders_.cend()) {
        found = folders_.insert(folder, std::make_shared<const Folder>(Folder{folder, marksIn(folder)}));
    }
    lastAsWritten_ = asWritten.toString();
    last_ = *found;
    return last_;
}

bool FolderNames::holdsMarkFor(const QString &path) {
    const qsizetype slash = path.lastIndexOf(path_rules::kSeparator);
    const QStringView name = QStringView(path).sliced(slash + 1);
    // A path that ends in a separator, names no folder or ends in a dot segment is taken apart
    // the long way.
    if (slash < 0 || name.isEmpty() || name == u"." || name == u"..") {
        return markExists(path);
    }
    const std::shared_ptr<const Folder> folder = folderOf(path, QStringView(path).first(slash));
    if (!folder->marks) {
        return markExists(path);
    }
    if (folder->marks->isEmpty()) {
        return false;
    }
    const auto found = folder->marks->constFind(name.toString());
    if (found == folder->marks->cend()) {
        return false;
    }
    if (found->plain) {
        return true;
    }
    for (const QString &link : found->links) {
        if (existsIn(folder->path, link)) {
            return true;
        }
    }
    return false;
}

} // namespace quillmarsh::platform
