#pragma once

#include <QString>

namespace quillmarsh::platform {

// Whether two paths name one file (another spelling, a link, a hard link).
class FileIdentity {
public:
    // Same device and inode; false when either cannot be read.
    static bool isSameFile(const QString &a, const QString &b);
};

} // namespace quillmarsh::platform
