/*
 * Keeps a file open so that its data can be forced to disk later, even if the file has been
 * renamed by then.
 */
#include "platform/durable_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quillmarsh::platform {

std::shared_ptr<const DurableFile> DurableFile::open(const QString &path) {
    // With O_NOFOLLOW a symbolic link as the last part of the path fails to open and gives
    // nullptr.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        return nullptr;
    }
    return std::shared_ptr<const DurableFile>(new DurableFile(descriptor));
}

DurableFile::~DurableFile() {
    ::close(descriptor_);
}

bool DurableFile::flush() const {
    int rc = 0;
    do {
        rc = ::fdatasync(descriptor_);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

} // namespace quillmarsh::platform
