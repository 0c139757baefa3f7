/*
 * Builds the exception for failed file operations, which carries the error number beside the
 * message; fromErrno adds the description, as in "Cannot delete /a: No such file or directory".
 */
#include "platform/file_system_error.h"

#include "platform/error_description.h"

namespace quillmarsh::platform {

FileSystemError::FileSystemError(const QString &message, int errorNumber)
    : std::runtime_error(message.toStdString()), errorNumber_(errorNumber) {}

FileSystemError FileSystemError::fromErrno(const QString &what, int errorNumber) {
    return FileSystemError(what + QStringLiteral(": ") + errorDescription(errorNumber),
                           errorNumber);
}

} // namespace quillmarsh::platform
