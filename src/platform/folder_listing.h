#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quillmarsh::platform {

// What an entry of a folder is, as the folder holds it: a link is a link, whatever it points to.
enum class EntryKind { file, folder, link, other };

struct FolderEntry {
    QString name;
    // The folder's path joined with the name.
    QString path;
    EntryKind kind = EntryKind::other;
};

// The entries of a folder without "." and "..", links not followed, in the order the file system
// gives them. Raises FileSystemError naming the folder when it cannot be opened or read to its end.
QList<FolderEntry> listFolder(const QString &folder);

// Whether the folder holds no entry at all. Raises FileSystemError naming the folder when it
// cannot be opened or read.
bool isFolderEmpty(const QString &folder);

// Every folder of the tree below top (top included, links not followed) that could be listed,
// deepest first; an unreadable folder is left out together with everything below it.
QStringList foldersDeepestFirst(const QString &top);

// Walks the tree below top without following links. Every folder (top first) reaches
// enterFolder, which answers whether to go inside; every other entry reaches onEntry. A folder
// that cannot be listed is passed over.
void walkTree(const QString &top, const std::function<bool(const QString &folder)> &enterFolder,
              const std::function<void(const FolderEntry &entry)> &onEntry);

// The regular files (not links) directly in the folder, or anywhere below it when recursive.
// Raises FileSystemError naming the folder when any folder of the walk cannot be listed.
QStringList regularFilesIn(const QString &folder, bool recursive);

} // namespace quillmarsh::platform
