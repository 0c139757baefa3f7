#pragma once

#include <QString>

namespace quillmarsh::platform {

// Whether another program has a file open for editing.
// Linux: an office lock file beside it ("~$name", ".~lock.name#" or ".~name"), or a conflicting
// record lock held by another process (asked with F_OFD_GETLK on a read-only descriptor).
class FileLockProbe {
public:
    static bool isLocked(const QString &path);
};

} // namespace quillmarsh::platform
