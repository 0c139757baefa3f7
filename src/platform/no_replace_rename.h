#pragma once

#include <QString>

namespace quillmarsh::platform {

// A rename that fails when the target name is taken, instead of replacing what is there.
class NoReplaceRename {
public:
    // Throws FileSystemError: EEXIST when the target exists, EXDEV when it lies on another
    // volume, or the system's error for anything else. Never replaces an existing entry.
    static void rename(const QString &from, const QString &to);

    // The path taken when the file system rejects the no-replace flag: a hard link and an
    // unlink for files, a freshly made empty folder taken over by the rename for folders, and
    // an exclusively created placeholder where hard links are not supported. Same guarantee.
    static void renameWithoutFlag(const QString &from, const QString &to);
};

} // namespace quillmarsh::platform
