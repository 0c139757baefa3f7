#pragma once

#include <QString>

namespace quillmarsh::platform {

// Copies one file's content, permissions and modification time to a new name.
class FileCopy {
public:
    // Writes the copy straight to a new file at `to`, which must not exist (EEXIST), and flushes
    // it to disk before answering. Callers write under a temporary name of their own that they
    // remember, and rename the copy into place once it is proven, so no half-written file ever
    // carries a real name; a failed copy removes what it wrote. Throws FileSystemError.
    static void copyFlushed(const QString &from, const QString &to);
    // Flushes a folder's entries (a new or renamed name in it) to disk. Throws FileSystemError.
    static void flushFolder(const QString &folder);
};

} // namespace quillmarsh::platform
