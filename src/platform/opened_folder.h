#pragma once

#include "platform/file_facts.h"
#include "platform/file_identity.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmarsh::platform {

// A folder opened once, links on its way followed: the names inside it are read and renamed
// through the open folder itself, so a folder swapped for a link after the open cannot lead them
// anywhere else.
class OpenedFolder {
public:
    // Absent when the path reaches no folder, or none whose place the system can name.
    static std::optional<OpenedFolder> open(const QString &path);

    OpenedFolder(OpenedFolder &&other) noexcept;
    OpenedFolder &operator=(OpenedFolder &&other) noexcept;
    OpenedFolder(const OpenedFolder &) = delete;
    OpenedFolder &operator=(const OpenedFolder &) = delete;
    ~OpenedFolder();

    // Where the folder was when it was opened, by the system's own name for it: absolute, every
    // link resolved.
    const QString &realPath() const { return realPath_; }
    // The device holding the folder, as FileFacts and PathEntry give devices.
    uint64_t device() const { return device_; }
    // Whether the path (links followed) still leads to this very folder: neither the folder nor a
    // link on the way to it was swapped since it was opened.
    bool isReachedBy(const QString &path) const;
    // The entry of a name inside the folder, a link there not followed, and for a regular file
    // its facts as readFileFacts gives them: one status query.
    struct EntryStatus {
        PathEntry entry;
        std::optional<FileFacts> facts;
    };
    EntryStatus statusOf(const QString &name) const;
    // Whether another process holds a record lock on the file of the name (FileLockProbe's
    // question, asked on a read-only open through the folder); a link there is not followed and
    // holds none.
    bool holdsRecordLock(const QString &name) const;
    // Renames the name inside this folder to a name inside the other (or this) folder, never
    // replacing what is there: NoReplaceRename's guarantee, fallback and errors (the paths in
    // its error text are the folders' real paths joined with the names). A name that would walk
    // out of its folder ("..", one holding a "/") is refused with EINVAL, and is missing for
    // statusOf.
    void renameTo(const QString &name, const OpenedFolder &folder, const QString &newName) const;

private:
    OpenedFolder(int descriptor, QString realPath, uint64_t device, uint64_t inode);

    int descriptor_ = -1;
    QString realPath_;
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
};

} // namespace quillmarsh::platform
