#include "platform/opened_folder.h"

#include "platform/file_system_error.h"
#include "platform/linux/descriptor_name.h"
#include "platform/linux/foreign_record_lock.h"
#include "platform/linux/no_replace_rename_at.h"
#include "platform/linux/statx_facts.h"
#include "platform/path_rules.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quillmarsh::platform {

namespace {

// A name of an entry of the folder itself: one that walks out of it ("..", "a/b") is refused.
bool isOwnName(const QString &name) {
    return !name.isEmpty() && name != u'.' && name != QStringLiteral("..") &&
           !name.contains(path_rules::kSeparator);
}

void requireOwnName(const QString &name) {
    if (!isOwnName(name)) {
        throw FileSystemError(QStringLiteral("Not a name inside the folder: ") + name, EINVAL);
    }
}

} // namespace

std::optional<OpenedFolder> OpenedFolder::open(const QString &path) {
    // O_PATH: the folder is only a place to name things from; listing it needs its own open.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return std::nullopt;
    }
    std::optional<QString> realPath = nameOfDescriptor(descriptor);
    struct stat info {};
    if (!realPath || ::fstat(descriptor, &info) != 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    return OpenedFolder(descriptor, std::move(*realPath), static_cast<uint64_t>(info.st_dev),
                        static_cast<uint64_t>(info.st_ino));
}

OpenedFolder::OpenedFolder(int descriptor, QString realPath, uint64_t device, uint64_t inode)
    : descriptor_(descriptor), realPath_(std::move(realPath)), device_(device), inode_(inode) {}

OpenedFolder::OpenedFolder(OpenedFolder &&other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), realPath_(std::move(other.realPath_)),
      device_(other.device_), inode_(other.inode_) {}

OpenedFolder &OpenedFolder::operator=(OpenedFolder &&other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = std::exchange(other.descriptor_, -1);
        realPath_ = std::move(other.realPath_);
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

OpenedFolder::~OpenedFolder() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

bool OpenedFolder::isReachedBy(const QString &path) const {
    // The folder an open descriptor names stays the same file: its device and number, taken at
    // the open, are compared with where the path leads now (links followed).
    struct stat there {};
    return ::stat(QFile::encodeName(path).constData(), &there) == 0 && S_ISDIR(there.st_mode) &&
           static_cast<uint64_t>(there.st_dev) == device_ && static_cast<uint64_t>(there.st_ino) == inode_;
}

OpenedFolder::EntryStatus OpenedFolder::statusOf(const QString &name) const {
    struct statx info {};
    if (!isOwnName(name) || ::statx(descriptor_, QFile::encodeName(name).constData(),
                                    AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, kFileFactsMask, &info) != 0) {
        return {};
    }
    const PathEntry::Kind kind = S_ISLNK(info.stx_mode)   ? PathEntry::Kind::link
                                 : S_ISDIR(info.stx_mode) ? PathEntry::Kind::folder
                                                          : PathEntry::Kind::other;
    const PathEntry entry{kind, static_cast<uint64_t>(::makedev(info.stx_dev_major, info.stx_dev_minor)),
                          static_cast<uint64_t>(info.stx_ino)};
    // Not a link, so what it names is what a status query following links would read.
    return {entry, kind == PathEntry::Kind::link ? std::nullopt : factsOfStatx(info)};
}

bool OpenedFolder::holdsRecordLock(const QString &name) const {
    if (!isOwnName(name)) {
        return false;
    }
    const int fd = ::openat(descriptor_, QFile::encodeName(name).constData(),
                            O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    const bool locked = hasForeignRecordLock(fd);
    ::close(fd);
    return locked;
}

void OpenedFolder::renameTo(const QString &name, const OpenedFolder &folder, const QString &newName) const {
    requireOwnName(name);
    requireOwnName(newName);
    noReplaceRenameAt({descriptor_, &realPath_, name}, {folder.descriptor_, &folder.realPath_, newName});
}

} // namespace quillmarsh::platform
