#pragma once

#include <QString>

#include <cstdint>

namespace quillmarsh::platform {

// What a path names itself, a final link not followed: one status query (lstat). Every failure
// to read it counts as missing.
struct PathEntry {
    enum class Kind { missing, link, folder, other };
    Kind kind = Kind::missing;
    // Of the entry itself (for a link, of the link).
    uint64_t device = 0;
    uint64_t inode = 0;
};

// Whether two paths name one file (another spelling, a link, a hard link).
class FileIdentity {
public:
    // Same device and inode; false when either cannot be read.
    static bool isSameFile(const QString &a, const QString &b);
    // Whether the path names the file of that device and inode (as FileFacts gives them).
    static bool isFile(const QString &path, uint64_t device, uint64_t inode);
    static PathEntry entryOf(const QString &path);
};

} // namespace quillmarsh::platform
