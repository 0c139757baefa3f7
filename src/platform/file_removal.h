#pragma once

#include <QString>

namespace quillmarsh::platform {

// Removes one name that is not a folder (a link goes, not what it points to). Raises
// FileSystemError "Cannot delete <path>: <reason>".
void removeFile(const QString &path);

// Removes a folder that is empty. Raises FileSystemError "Cannot remove <path>: <reason>", also
// when the folder still holds an entry.
void removeEmptyFolder(const QString &path);

} // namespace quillmarsh::platform
