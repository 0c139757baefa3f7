#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>

namespace quillmarsh {

// Answers whether the program may write to (or remove) a path: the protection check.
using ProtectionCheck = std::function<QCoro::Task<bool>(QString path)>;

// The protection check of the shared WatchdogService (rules loaded when stale).
QCoro::Task<bool> watchdogAllows(QString path);

// The state a protection check answers under: a value that moves as soon as an answer it gave
// before may no longer stand (a rule written, switched on or deleted, the mounts changed).
using ProtectionStampReader = std::function<uint64_t()>;

// Long-name shortening, version numbering of taken names and removal of empty folders.
// Keeps no state; one shared instance.
class FileUtilities {
public:
    static FileUtilities &instance();

    // True when the path's name or the whole path is longer than the file system takes.
    static bool isTooLong(const QString &path);

    // A path whose name is too long keeps its folder and extension and gets its name cut to
    // fit, followed by "_V" and six hexadecimal digits of a hash of the whole name. A path
    // that fits comes back unchanged, and so does one whose folder leaves no room for a name
    // (writing it then fails with the file system's own error).
    QString truncatePath(const QString &path) const;
    // The path with suffix after its name, before the extension ("a.pdf" with "(1)" gives
    // "a(1).pdf"). When that is too long the name is cut as truncatePath cuts it and the suffix
    // follows the hash whole, so the result fits wherever truncatePath's would.
    QString withNameSuffix(const QString &path, const QString &suffix) const;

    // The target with "_V<n>" after its name, n one above the highest "<name>_V<k>" among the
    // given paths (name compared ignoring case, or as withNameSuffix shortened it; extension
    // not compared); n is 1 without one.
    QString getNextVersion(const QString &targetPath, const QStringList &existingPaths) const;

    // Removes every empty folder below root, deepest first; root itself stays, and so does
    // every folder the protection check refuses. Links are never followed and count as
    // content. Answers how many folders went. Raises ActionError when root does not exist.
    QCoro::Task<int> vacuumEmptyDirectories(QString root, ProtectionCheck allowed) const;

private:
    FileUtilities() = default;
};

} // namespace quillmarsh
