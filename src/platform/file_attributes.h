#pragma once

#include <QString>

namespace quillmarsh::platform {

// The read-only and hidden attributes of a file or folder.
// Linux: read-only means no write permission bit at all; hidden means a name with a leading
// dot or a name listed in the folder's ".hidden" file, which desktop file managers honour.
class FileAttributes {
public:
    // False when the path cannot be read. Never opens the file.
    static bool isReadOnly(const QString &path);
    // False when the path does not exist.
    static bool isHidden(const QString &path);

    // Clears every write bit, or gives the owner write permission back. Throws FileSystemError,
    // also for a file (not a folder) with more than one name: its mode is shared by all of them.
    static void setReadOnly(const QString &path, bool readOnly);
    // Adds the name to, or removes it from, the folder's ".hidden" list. A name with a leading
    // dot cannot be made visible this way: clearing hidden on it throws FileSystemError.
    static void setHidden(const QString &path, bool hidden);
};

} // namespace quillmarsh::platform
