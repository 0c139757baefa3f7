#pragma once

#include <QString>

namespace quillmarsh::platform {

// Whether a folder exists at the path (links followed). A missing path, or one whose parent is
// not a folder, answers false; any other failure of the status query raises FileSystemError
// naming the path.
bool folderExists(const QString &path);

} // namespace quillmarsh::platform
