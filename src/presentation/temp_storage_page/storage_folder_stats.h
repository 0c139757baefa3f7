#pragma once

#include <QString>
#include <QtGlobal>

namespace quillmarsh {

// The files directly inside a folder (subfolders and their files not counted) and their total
// size; a file whose size can't be read counts with no size. 0 and 0 for a missing folder.
struct StorageFolderStats {
    qint64 fileCount = 0;
    qint64 totalSize = 0;

    static StorageFolderStats of(const QString &folder);
};

// n bytes as " B" below 1024, else KB, MB or GB with one decimal.
QString formatFileSize(qint64 bytes);

} // namespace quillmarsh
