#pragma once

#include <QString>

namespace quillmarsh::platform {

class FolderNames;

// Whether another program has a file open for editing.
// Linux: an office lock file beside it ("~$name", ".~lock.name#" or ".~name"), or a conflicting
// record lock held by another process (asked with F_OFD_GETLK on a read-only descriptor).
class FileLockProbe {
public:
    static bool isLocked(const QString &path);
    // The same with the lock files looked up among the names of the file's folder as read once
    // for many files (a scan), in place of three look-ups for each.
    static bool isLocked(const QString &path, FolderNames &names);
};

} // namespace quillmarsh::platform
