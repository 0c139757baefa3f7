/*
 * Reads the kernel's list of mounts and translates a path into a device and a path inside that
 * device's file system, so that places reached through different mount points can be compared. The
 * table is a snapshot: mounts made after it was read are not in it. Points and roots are
 * normalized on reading, but the paths passed to the queries are compared as given.
 */
#include "platform/mount_table.h"

#include "platform/path_rules.h"

#include <QFile>

#include <algorithm>

namespace quillmarsh::platform {

namespace {

// mountinfo writes a space, tab, line feed and backslash in a path as a backslash and three
// octal digits.
QString unescaped(const QByteArray &field) {
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const bool octal = field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
                           field[i + 1] <= '7' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
                           field[i + 3] >= '0' && field[i + 3] <= '7';
        if (octal) {
            // For example "\040" gives (0 << 6) | (4 << 3) | 0 = 32, a space.
            bytes += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            bytes += field[i];
        }
    }
    return QFile::decodeName(bytes);
}

// The separator check keeps "/mnt/a" from holding "/mnt/ab". Equality is ruled out first, so a
// path that starts with the point is longer and has a character at that index.
bool holds(const QString &point, const QString &path, Qt::CaseSensitivity sensitivity = Qt::CaseSensitive) {
    return path_rules::isRoot(point) || path.compare(point, sensitivity) == 0 ||
           (path.startsWith(point, sensitivity) && path[point.size()] == path_rules::kSeparator);
}

} // namespace

MountTable MountTable::current() {
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly)) {
        // An empty table: no path has a place and no folder has a mount inside.
        return {};
    }
    return fromMountInfo(file.readAll());
}

MountTable MountTable::fromMountInfo(const QByteArray &text) {
    MountTable table;
    for (const QByteArray &line : text.split('\n')) {
        // id, parent id, major:minor, root, mount point, then options.
        const QList<QByteArray> fields = line.split(' ');
        // The text after the last line feed is empty and gives a single field, so it is dropped
        // here.
        if (fields.size() < 5) {
            continue;
        }
        // Unescaping comes after the split, or a space in a path would shift the fields behind it.
        table.mounts_.append(Mount{path_rules::normalize(unescaped(fields[4])),
                                   path_rules::normalize(unescaped(fields[3])),
                                   QString::fromLatin1(fields[2])});
    }
    return table;
}

std::optional<FileSystemPlace> MountTable::placeOf(const QString &path) const {
    const Mount *best = nullptr;
    for (const Mount &mount : mounts_) {
        // A later mount on the same point lies on top of the earlier one.
        if (holds(mount.point, path) && (best == nullptr || mount.point.size() >= best->point.size())) {
            best = &mount;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    // With "/data" of a device mounted on "/mnt", "/mnt/x" leaves "/x" and gives "/data/x". For
    // the root point the path stays whole, since cutting one character would take the separator
    // the join needs.
    const QString below =
        path_rules::isRoot(best->point) ? path : path.mid(best->point.size());
    return FileSystemPlace{best->device, path_rules::normalize(best->root + below)};
}

bool MountTable::hasMountInside(const QString &folder) const {
    return std::any_of(mounts_.cbegin(), mounts_.cend(), [&](const Mount &mount) {
        return mount.point != folder && holds(folder, mount.point);
    });
}

QList<FileSystemPlace> MountTable::placesMountedWithin(const QString &folder,
                                                      Qt::CaseSensitivity sensitivity) const {
    QList<FileSystemPlace> places;
    for (const Mount &mount : mounts_) {
        // Unlike hasMountInside, this also counts a mount on the folder itself.
        if (holds(folder, mount.point, sensitivity)) {
            places.append(FileSystemPlace{mount.device, mount.root});
        }
    }
    return places;
}

} // namespace quillmarsh::platform
