#include "platform/trash.h"

#include "platform/file_system_error.h"
#include "platform/file_volume.h"
#include "platform/no_replace_rename.h"
#include "platform/path_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>

namespace quillmarsh::platform {

namespace {

// ".../Trash/files/NAME" has its description in ".../Trash/info/NAME.trashinfo".
QString infoFileOf(const QString &pathInTrash) {
    const QString trashRoot = path_rules::parent(path_rules::parent(pathInTrash));
    return path_rules::join(trashRoot,
                            QStringLiteral("info/") + path_rules::baseName(pathInTrash) + ".trashinfo");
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
    const QString homeTrash = path_rules::join(dataHome, QStringLiteral("Trash"));
    const bool homeTrashReady = QDir().mkpath(path_rules::join(homeTrash, QStringLiteral("files"))) &&
                                QDir().mkpath(path_rules::join(homeTrash, QStringLiteral("info")));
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

std::optional<QString> Trash::originalPath(const QString &pathInTrash) {
    QFile info(infoFileOf(pathInTrash));
    if (!info.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray &line : info.readAll().split('\n')) {
        if (line.startsWith("Path=")) {
            const QString stored = QUrl::fromPercentEncoding(line.mid(5).trimmed());
            return path_rules::isAbsolute(stored) ? stored
                                                  : path_rules::join(topFolderOf(pathInTrash), stored);
        }
    }
    return std::nullopt;
}

QString Trash::restore(const QString &pathInTrash) {
    const std::optional<QString> original = originalPath(pathInTrash);
    if (!original) {
        throw FileSystemError(QStringLiteral("No trash information for ") + pathInTrash, ENOENT);
    }
    QDir().mkpath(path_rules::parent(*original));
    NoReplaceRename::rename(pathInTrash, *original);
    QFile::remove(infoFileOf(pathInTrash));
    return *original;
}

} // namespace quillmarsh::platform
