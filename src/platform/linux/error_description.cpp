/*
 * Describes error numbers in words and writes to Qt devices so that a failure ends in a
 * FileSystemError with its cause. Both writers clear errno before the device call; if it is still
 * zero afterwards, the device's own error text is used.
 */
#include "platform/error_description.h"

#include "platform/file_system_error.h"

#include <cerrno>
#include <cstring>

namespace quillmarsh::platform {

QString errorDescription(int errorNumber) {
    // Null for a number the C library does not know.
    const char *description = strerrordesc_np(errorNumber);
    return description ? QString::fromUtf8(description) : QStringLiteral("Unknown error %1").arg(errorNumber);
}

namespace {

[[noreturn]] void throwWriteFailure(const QIODevice &device, int errorNumber, const QString &what) {
    const QString cause = errorNumber != 0 ? errorDescription(errorNumber) : device.errorString();
    throw FileSystemError(what + QStringLiteral(": ") + cause, errorNumber != 0 ? errorNumber : EIO);
}

} // namespace

void writeWhole(QIODevice &device, const char *data, qint64 size, const QString &what) {
    while (size > 0) {
        errno = 0;
        const qint64 written = device.write(data, size);
        // Zero counts as failure too, or the loop would never end. A partial write goes on: when 4
        // of 10 bytes were taken, the next round offers the other 6.
        if (written <= 0) {
            throwWriteFailure(device, errno, what);
        }
        data += written;
        size -= written;
    }
}

void flushWhole(QFileDevice &device, const QString &what) {
    errno = 0;
    if (!device.flush()) {
        throwWriteFailure(device, errno, what);
    }
}

} // namespace quillmarsh::platform
