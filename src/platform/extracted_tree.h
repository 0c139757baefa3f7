#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace quillmarsh::platform {

// Checks on a folder that an outside program has just unpacked an archive into.
class ExtractedTree {
public:
    // Walks the folder without following links and removes every link, every special file
    // (fifo, socket, device) and every file that shares its data with something outside the
    // folder (a hard link count the folder does not account for). Returns the removed paths.
    // Blocking; throws FileSystemError when the walk or a removal fails.
    static QStringList removeUnsafeEntries(const QString &folder);

    // Bytes held by the regular files below the folder (links not followed).
    static int64_t byteSize(const QString &folder);
};

} // namespace quillmarsh::platform
