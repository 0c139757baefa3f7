#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quillmarsh::platform {

// A place inside a file system, whatever mount reaches it: the file system's device
// ("major:minor") and the path below the file system's own root.
struct FileSystemPlace {
    QString device;
    QString path;

    friend bool operator==(const FileSystemPlace &, const FileSystemPlace &) = default;
};

// The mounts this process sees, each with its mount point and the folder of its file system it
// shows there, so that a folder reached through a bind mount is known as the same folder as under
// its first name. Linux: /proc/self/mountinfo.
class MountTable {
public:
    // The table as it is now; one that cannot be read holds no mount.
    static MountTable current();
    // The table of mountinfo text (one mount a line).
    static MountTable fromMountInfo(const QByteArray &text);

    // Where an absolute, normalised path whose links are resolved lies: through the mount with
    // the longest mount point that holds it (the topmost of mounts stacked on one point). None
    // when no mount holds it.
    std::optional<FileSystemPlace> placeOf(const QString &path) const;
    // Whether a mount point lies strictly inside the folder (an absolute, normalised path whose
    // links are resolved): then not every entry of the folder is in the folder's file system.
    bool hasMountInside(const QString &folder) const;
    // What the mounts whose mount point is the folder or lies inside it show there: each one's
    // device and the folder of its file system it shows (its root, "/" for a whole file system),
    // in the table's order. Mount points are compared with the folder as `sensitivity` says.
    QList<FileSystemPlace> placesMountedWithin(const QString &folder, Qt::CaseSensitivity sensitivity) const;

    friend bool operator==(const MountTable &, const MountTable &) = default;

private:
    struct Mount {
        QString point;
        QString root;
        QString device;

        friend bool operator==(const Mount &, const Mount &) = default;
    };
    QList<Mount> mounts_;
};

} // namespace quillmarsh::platform
