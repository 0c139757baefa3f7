#pragma once

#include <QFileDevice>
#include <QString>

namespace quillmarsh::platform {

// The system's description of an error number in its own, untranslated wording ("No such file
// or directory"), whatever the user's language: stored records are matched against it later.
QString errorDescription(int errorNumber);

// Writes all of data to the device or throws FileSystemError "<what>: <cause>". A write that
// comes up short is tried again for the rest, so that the system names the cause (a full disk:
// "No space left on device") in its own wording rather than the device's "Unknown error".
void writeWhole(QIODevice &device, const char *data, qint64 size, const QString &what);
// The same for the bytes the device still holds back.
void flushWhole(QFileDevice &device, const QString &what);

} // namespace quillmarsh::platform
