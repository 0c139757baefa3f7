#pragma once

#include <QString>

namespace quillmarsh::platform {

// Copies one file's content, permissions and modification time to a new name.
class FileCopy {
public:
    // The copy is written under a temporary name beside the target and only then takes the
    // target's name, so no half-written file ever carries it, and an existing file is never
    // replaced (EEXIST). Throws FileSystemError; a failed copy leaves nothing behind.
    static void copy(const QString &from, const QString &to);
};

} // namespace quillmarsh::platform
