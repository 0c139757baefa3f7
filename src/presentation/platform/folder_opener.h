#pragma once

#include <QString>

namespace quillmarsh {

// Shows a folder in the desktop's file manager. Only a folder that exists (links resolved) is
// handed over, as a folder address, so a stored path naming a file or program never opens or
// runs it. Answers whether it was handed over.
bool openFolderInFileManager(const QString &path);

} // namespace quillmarsh
