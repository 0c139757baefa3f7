#include "platform/file_lock_probe.h"

#include "platform/path_rules.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace quillmarsh::platform {

namespace {

// Editors leave "~$name", ".~lock.name#" or ".~name" beside the file. Only exact names are
// looked up: listing the folder for every file would make a large folder cost its size squared.
bool hasOfficeLockFile(const QString &path) {
    const QString folder = path_rules::parent(path);
    const QString name = path_rules::baseName(path);
    return QFile::exists(path_rules::join(folder, QStringLiteral("~$") + name)) ||
           QFile::exists(path_rules::join(folder, QStringLiteral(".~lock.") + name + u'#')) ||
           QFile::exists(path_rules::join(folder, QStringLiteral(".~") + name));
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
    return hasOfficeLockFile(path) || hasForeignRecordLock(path);
}

} // namespace quillmarsh::platform
