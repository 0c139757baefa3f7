#pragma once

#include <QString>

namespace quillmarsh {

// Name tests that drop operating-system files, temporary and lock files and office owner files
// before any rule sees them. Pure and static; each takes a path or a bare name.
class FileFilter {
public:
    FileFilter() = delete;

    // True when any of the tests below holds.
    static bool shouldIgnore(const QString &path);
    // Folder settings and thumbnail caches of file managers.
    static bool isSystemFile(const QString &path);
    // An extension of temporary, partial, lock, log or configuration files.
    static bool isJunkExtension(const QString &path);
    // Temporary names that editors and network file systems write beside the real file, and the
    // program's own (isOwnTemporary).
    static bool isTemporaryName(const QString &path);
    // This program's own partial copies, archives being written and extraction folders: every
    // name of them starts with kOwnTemporaryPrefix, and so does everything below such a folder.
    static bool isOwnTemporary(const QString &path);
    static constexpr const char *kOwnTemporaryPrefix = ".quillmarsh-";
    // The owner file an office program keeps beside a document that is open for editing.
    static bool isOfficeTemp(const QString &path);
};

} // namespace quillmarsh
