/*
 * Deletes a single file or an empty folder and throws FileSystemError on failure, which includes a
 * path that is already gone. For a symbolic link, removeFile takes the link and leaves its target.
 */
#include "platform/file_removal.h"

#include "platform/file_system_error.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace quillmarsh::platform {

void removeFile(const QString &path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        throw FileSystemError::fromErrno(QStringLiteral("Cannot delete ") + path, errno);
    }
}

void removeEmptyFolder(const QString &path) {
    // rmdir refuses a folder that still has entries, so no content is lost here.
    if (::rmdir(QFile::encodeName(path).constData()) != 0) {
        throw FileSystemError::fromErrno(QStringLiteral("Cannot remove ") + path, errno);
    }
}

} // namespace quillmarsh::platform
