#pragma once

#include <QString>

#include <optional>

namespace quillmarsh::platform {

// The desktop's trash (the recycle bin of other systems).
// Linux: the freedesktop trash; each item has its ".trashinfo" beside the trash's "files".
class Trash {
public:
    // Moves the file or folder to the trash; its new place there, or nothing on failure.
    static std::optional<QString> moveToTrash(const QString &path);

    // The path an item in the trash was deleted from, read from its ".trashinfo".
    static std::optional<QString> originalPath(const QString &pathInTrash);

    // Puts a trashed item back where it was deleted from (its folder is created when missing)
    // and drops its ".trashinfo". Never replaces a file at that place. Returns the restored
    // path; throws FileSystemError.
    static QString restore(const QString &pathInTrash);
};

} // namespace quillmarsh::platform
