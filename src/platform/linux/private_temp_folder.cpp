/*
 * Creates temporary folders and files that are certain to be new and open to the current user
 * only. The system call that creates each one also checks that the name is free, so no other
 * process can slip in between.
 */
#include "platform/private_temp_folder.h"

#include "platform/file_system_error.h"

#include <QDir>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>

namespace quillmarsh::platform {

QString createPrivateTempFolder(const QString &namePrefix) {
    // mkdtemp overwrites the six X's in place, so they must come last and the buffer must be
    // writable.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + '/' + namePrefix + QStringLiteral("XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw FileSystemError::fromErrno(QStringLiteral("Cannot create a private folder in ") + QDir::tempPath(),
                                         errno);
    }
    return QFile::decodeName(pattern);
}

std::unique_ptr<QFile> createNewFile(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw FileSystemError::fromErrno(QStringLiteral("Cannot create ") + path, errno);
    }
    auto file = std::make_unique<QFile>(path);
    // Once this succeeds the QFile owns the descriptor and closes it; on failure it is still ours
    // to close.
    if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileSystemError(QStringLiteral("Cannot open ") + path + QStringLiteral(": ") + file->errorString(),
                              EIO);
    }
    return file;
}

} // namespace quillmarsh::platform
