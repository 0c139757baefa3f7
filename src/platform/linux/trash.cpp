#include "platform/trash.h"

#include "platform/file_system_error.h"
#include "platform/file_volume.h"
#include "platform/folder_listing.h"
#include "platform/no_replace_rename.h"
#include "platform/path_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>

#include <cerrno>

#include <unistd.h>

namespace quillmarsh::platform {

namespace {

// ".../Trash/files/NAME" has its description in ".../Trash/info/NAME.trashinfo".
QString infoFileOf(const QString &pathInTrash) {
    const QString trashRoot = path_rules::parent(path_rules::parent(pathInTrash));
    return path_rules::join(trashRoot,
                            QStringLiteral("info/") + path_rules::baseName(pathInTrash) + ".trashinfo");
}

const QString kInfoSuffix = QStringLiteral(".trashinfo");

QString homeTrash() {
    return path_rules::join(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                            QStringLiteral("Trash"));
}

// What an item's ".trashinfo" says: the path as stored and when it was deleted.
struct TrashInfo {
    QString storedPath;
    QDateTime deletedAt;
};

// An empty description stands for one whose writing was cut short.
std::optional<TrashInfo> readInfo(const QString &pathInTrash) {
    QFile info(infoFileOf(pathInTrash));
    if (!info.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    TrashInfo read;
    for (const QByteArray &line : info.readAll().split('\n')) {
        if (line.startsWith("Path=")) {
            read.storedPath = QUrl::fromPercentEncoding(line.mid(5).trimmed());
        } else if (line.startsWith("DeletionDate=")) {
            read.deletedAt = QDateTime::fromString(QString::fromLatin1(line.mid(13).trimmed()), Qt::ISODate);
        }
    }
    return read;
}

// Trash folders on other volumes ($topdir/.Trash-$uid, $topdir/.Trash/$uid) may store paths
// relative to the volume's top folder.
QString topFolderOf(const QString &pathInTrash) {
    const QString trashRoot = path_rules::parent(path_rules::parent(pathInTrash));
    const QString above = path_rules::parent(trashRoot);
    if (path_rules::baseName(above) == QLatin1String(".Trash")) {
        return path_rules::parent(above);
    }
    return above;
}

// Qt writes the original path unescaped, which the trash format and other readers of it take
// as percent-encoded ("a%20b" would come back as "a b"). Store it encoded.
void encodeStoredPath(const QString &pathInTrash, const QString &original) {
    QFile info(infoFileOf(pathInTrash));
    if (!info.open(QIODevice::ReadOnly)) {
        return;
    }
    QList<QByteArray> lines = info.readAll().split('\n');
    info.close();
    for (QByteArray &line : lines) {
        if (line.startsWith("Path=")) {
            line = "Path=" + QUrl::toPercentEncoding(original, "/");
        }
    }
    if (info.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        info.write(lines.join('\n'));
    }
}

// Undoes Qt's fallback into "files" and "info" under the working folder.
void putBackFromWorkingFolder(const QString &misplaced, const QString &original) {
    try {
        NoReplaceRename::rename(misplaced, original);
    } catch (const FileSystemError &) {
        return; // left where Qt put it rather than risk a second move
    }
    QFile::remove(infoFileOf(misplaced));
    const QString trashRoot = path_rules::parent(path_rules::parent(misplaced));
    QDir(trashRoot).rmdir(QStringLiteral("files"));
    QDir(trashRoot).rmdir(QStringLiteral("info"));
}

} // namespace

std::optional<QString> Trash::moveToTrash(const QString &path) {
    const QString original = QFileInfo(path).absoluteFilePath();
    // Qt 6.4 "trashes" into the working folder, and reports success, when it cannot set up
    // the home trash; so the home trash is made here first, and a file that would need it
    // is refused when it cannot be.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString home = homeTrash();
    const bool homeTrashReady = QDir().mkpath(path_rules::join(home, QStringLiteral("files"))) &&
                                QDir().mkpath(path_rules::join(home, QStringLiteral("info")));
    if (!homeTrashReady && FileVolume::isSameVolume(original, dataHome)) {
        return std::nullopt;
    }
    QString pathInTrash;
    if (!QFile::moveToTrash(original, &pathInTrash)) {
        return std::nullopt;
    }
    if (!path_rules::isAbsolute(pathInTrash)) {
        putBackFromWorkingFolder(QFileInfo(pathInTrash).absoluteFilePath(), original);
        return std::nullopt;
    }
    encodeStoredPath(pathInTrash, original);
    return pathInTrash;
}

namespace {

QString originalOf(const QString &pathInTrash, const TrashInfo &info) {
    return path_rules::isAbsolute(info.storedPath) ? info.storedPath
                                                   : path_rules::join(topFolderOf(pathInTrash), info.storedPath);
}

// The trash folders an item deleted from original may be in: the home trash and the two of the
// volume's top folder.
QStringList trashFoldersFor(const QString &original) {
    QStringList folders{homeTrash()};
    const QString top = QStorageInfo(path_rules::parent(original)).rootPath();
    if (!top.isEmpty()) {
        const QString uid = QString::number(::getuid());
        folders << path_rules::join(top, QStringLiteral(".Trash/") + uid)
                << path_rules::join(top, QStringLiteral(".Trash-") + uid);
    }
    folders.removeDuplicates();
    return folders;
}

} // namespace

std::optional<QString> Trash::originalPath(const QString &pathInTrash) {
    const std::optional<TrashInfo> info = readInfo(pathInTrash);
    if (!info || info->storedPath.isEmpty()) {
        return std::nullopt;
    }
    return originalOf(pathInTrash, *info);
}

std::optional<QString> Trash::latestTrashedFrom(const QString &original, const QDateTime &since) {
    const QString wanted = QFileInfo(original).absoluteFilePath();
    std::optional<QString> newest;
    QDateTime newestAt;
    for (const QString &trash : trashFoldersFor(wanted)) {
        const QString infoFolder = path_rules::join(trash, QStringLiteral("info"));
        if (!QFileInfo(infoFolder).isDir()) {
            continue;
        }
        for (const FolderEntry &entry : listFolder(infoFolder)) {
            if (!entry.name.endsWith(kInfoSuffix)) {
                continue;
            }
            const QString pathInTrash = path_rules::join(
                trash, QStringLiteral("files/") + entry.name.chopped(kInfoSuffix.size()));
            std::optional<TrashInfo> info = readInfo(pathInTrash);
            if (info && info->storedPath.isEmpty()) {
                // Cut short: the name and the time of the description stand in.
                const QString name = path_rules::baseName(pathInTrash);
                if (!name.startsWith(path_rules::baseName(wanted))) {
                    continue;
                }
                info->storedPath = wanted;
                info->deletedAt = QFileInfo(infoFileOf(pathInTrash)).lastModified();
            }
            if (!info || info->deletedAt < since || originalOf(pathInTrash, *info) != wanted ||
                !QFileInfo::exists(pathInTrash)) {
                continue;
            }
            if (!newest || info->deletedAt >= newestAt) {
                newest = pathInTrash;
                newestAt = info->deletedAt;
            }
        }
    }
    return newest;
}

QString Trash::restore(const QString &pathInTrash) {
    const std::optional<QString> original = originalPath(pathInTrash);
    if (!original) {
        throw FileSystemError(QStringLiteral("No trash information for ") + pathInTrash, ENOENT);
    }
    return restoreTo(pathInTrash, *original);
}

QString Trash::restoreTo(const QString &pathInTrash, const QString &original) {
    QDir().mkpath(path_rules::parent(original));
    NoReplaceRename::rename(pathInTrash, original);
    QFile::remove(infoFileOf(pathInTrash));
    return original;
}

} // namespace quillmarsh::platform
