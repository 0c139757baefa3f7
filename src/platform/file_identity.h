#pragma once

#include <QString>

#include <cstdint>

namespace quillmarsh::platform {

// Whether two paths name one file (another spelling, a link, a hard link).
class FileIdentity {
public:
    // Same device and inode; false when either cannot be read.
    static bool isSameFile(const QString &a, const QString &b);
    // Whether the path names the file of that device and inode (as FileFacts gives them).
    static bool isFile(const QString &path, uint64_t device, uint64_t inode);
};

} // namespace quillmarsh::platform
