/*
 * Counts a folder's direct files with their total size, and turns a byte count into short text.
 */
#include "presentation/temp_storage_page/storage_folder_stats.h"

#include <QDir>
#include <QFileInfo>

namespace quillmarsh {

StorageFolderStats StorageFolderStats::of(const QString &folder) {
    StorageFolderStats stats;
    // QDir takes an empty path as the current directory, so without this check the working
    // directory's files would be counted.
    if (folder.isEmpty()) {
        return stats;
    }
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files) {
        ++stats.fileCount;
        stats.totalSize += std::max<qint64>(0, file.size());
    }
    return stats;
}

// Units step at powers of 1024, so 1023 gives "1023 B" and 1536 gives "1.5 KB". The unit is chosen
// before rounding: 1048575 shows as "1024.0 KB".
QString formatFileSize(qint64 bytes) {
    constexpr qint64 kKilo = 1024;
    constexpr qint64 kMega = kKilo * 1024;
    constexpr qint64 kGiga = kMega * 1024;
    if (bytes < kKilo) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    if (bytes < kMega) {
        return QString::number(double(bytes) / kKilo, 'f', 1) + QStringLiteral(" KB");
    }
    if (bytes < kGiga) {
        return QString::number(double(bytes) / kMega, 'f', 1) + QStringLiteral(" MB");
    }
    return QString::number(double(bytes) / kGiga, 'f', 1) + QStringLiteral(" GB");
}

} // namespace quillmarsh
