#include "platform/file_lock_probe.h"

#include "platform/folder_names.h"
#include "platform/path_rules.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace quillmarsh::platform {

namespace {

// Editors leave "~$name", ".~lock.name#" or ".~name" beside the file; exists(folder, name) says
// whether one is there. Alone, a file's lock names are looked up exactly: listing the folder for
// every file would make a large folder cost its size squared.
template <typename Exists> bool hasOfficeLockFile(const QString &path, Exists exists) {
    const QString folder = path_rules::parent(path);
    const QString name = path_rules::baseName(path);
    return exists(folder, QStringLiteral("~$") + name) || exists(folder, QStringLiteral(".~lock.") + name + u'#') ||
           exists(folder, QStringLiteral(".~") + name);
}

bool existsExactly(const QString &folder, const QString &name) {
    return QFile::exists(path_rules::join(folder, name));
}

// Asks whether a write lock over the whole file could be taken. A read-only descriptor never
// disturbs the owner. (Closing it would drop classic locks of this process on the file; the
// program holds none on the user's files.)
bool hasForeignRecordLock(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool answered = ::fcntl(fd, F_OFD_GETLK, &probe) == 0;
    ::close(fd);
    // A classic lock of this very process also conflicts with an OFD probe; it is not foreign.
    return answered && probe.l_type != F_UNLCK && probe.l_pid != ::getpid();
}

} // namespace

bool FileLockProbe::isLocked(const QString &path) {
    return hasOfficeLockFile(path, &existsExactly) || hasForeignRecordLock(path);
}

bool FileLockProbe::isLocked(const QString &path, FolderNames &names) {
    const auto existsAmongNames = [&names](const QString &folder, const QString &name) {
        return names.exists(folder, name);
    };
    return hasOfficeLockFile(path, existsAmongNames) || hasForeignRecordLock(path);
}

} // namespace quillmarsh::platform
