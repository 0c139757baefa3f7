#pragma once

#include <QString>

#include <optional>

namespace quillmarsh::platform {

// A symbolic link as an entry of its own, not the file it leads to.
class SymbolicLink {
public:
    // True when the path itself is a link (whether or not it leads anywhere).
    static bool isLink(const QString &path);
    // The text the link at path holds; absent when path is no link or cannot be read.
    static std::optional<QString> text(const QString &path);
    // Makes a link at `to` holding the same text as the link at `from`, as a move of the link
    // to another volume does; never replaces an entry at `to` (EEXIST). Throws FileSystemError.
    static void recreate(const QString &from, const QString &to);
};

} // namespace quillmarsh::platform
