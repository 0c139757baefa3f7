#pragma once

#include <QDateTime>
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

    // The newest item in the trash deleted from original at `since` or later (the trash keeps
    // whole seconds), looked up in the home trash and the trash folders of original's volume;
    // nothing when there is none. An item whose description was cut short (a run killed while
    // it was being written) counts when it carries original's name and was described since.
    static std::optional<QString> latestTrashedFrom(const QString &original, const QDateTime &since);

    // Puts a trashed item back where it was deleted from (its folder is created when missing)
    // and drops its ".trashinfo". Never replaces a file at that place. Returns the restored
    // path; throws FileSystemError.
    static QString restore(const QString &pathInTrash);
    // The same to a given place, for an item whose description may lack the path.
    static QString restoreTo(const QString &pathInTrash, const QString &original);
};

} // namespace quillmarsh::platform
