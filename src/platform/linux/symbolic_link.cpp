/*
 * Inspects and copies symbolic links themselves, without following them; recreating a link starts
 * from the text read out of the old one.
 */
#include "platform/symbolic_link.h"

#include "platform/file_system_error.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmarsh::platform {

bool SymbolicLink::isLink(const QString &path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::optional<QString> SymbolicLink::text(const QString &path) {
    QByteArray text(PATH_MAX, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), text.data(), text.size());
    // readlink cuts a long text short without an error, so a completely filled buffer counts as
    // unreadable.
    if (length <= 0 || length >= text.size()) {
        return std::nullopt;
    }
    text.truncate(length);
    return QFile::decodeName(text);
}

void SymbolicLink::recreate(const QString &from, const QString &to) {
    const std::optional<QString> linkText = text(from);
    if (!linkText) {
        throw FileSystemError(QStringLiteral("Cannot read link ") + from, EINVAL);
    }
    // The text is reused as it stands, so a relative link such as "../a" now resolves from the new
    // link's folder. A name already taken makes symlink fail.
    if (::symlink(QFile::encodeName(*linkText).constData(), QFile::encodeName(to).constData()) != 0) {
        throw FileSystemError::fromErrno(QStringLiteral("Cannot create link ") + to, errno);
    }
}

} // namespace quillmarsh::platform
