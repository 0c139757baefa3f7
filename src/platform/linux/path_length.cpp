/*
 * Lets lstat try the path, so the system's own limits decide; a merely missing file gives false.
 */
#include "platform/path_length.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace quillmarsh::platform {

bool isRefusedAsTooLong(const QString &path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) != 0 && errno == ENAMETOOLONG;
}

} // namespace quillmarsh::platform
