#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace quillmarsh::platform {

// A new folder with a fresh unguessable name in the temporary folder, readable only by this
// user (mkdtemp, mode 0700): no other user can plant or swap a name inside it. Raises
// FileSystemError.
QString createPrivateTempFolder(const QString &namePrefix);

// Creates a file that did not exist and opens it for writing (O_CREAT | O_EXCL | O_NOFOLLOW,
// mode 0600): an existing name, a link included, is never followed or replaced. Raises
// FileSystemError (EEXIST when the name is taken).
std::unique_ptr<QFile> createNewFile(const QString &path);

} // namespace quillmarsh::platform
