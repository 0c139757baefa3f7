/*
 * Answers whether a path leads to a folder: stat() follows links, a missing path is false, and
 * other failures are thrown.
 */
#include "platform/folder_exists.h"

#include "platform/file_system_error.h"

#include <cerrno>
#include <sys/stat.h>

namespace quillmarsh::platform {

bool folderExists(const QString &path) {
    struct stat status {};
    if (::stat(path.toUtf8().constData(), &status) == 0) {
        return S_ISDIR(status.st_mode);
    }
    // Copied at once, before a later call can change errno.
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
        return false;
    }
    throw FileSystemError::fromErrno(path, error);
}

} // namespace quillmarsh::platform
