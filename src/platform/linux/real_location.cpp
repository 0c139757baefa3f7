#include "platform/real_location.h"

#include "platform/linux/descriptor_name.h"
#include "platform/path_rules.h"
#include "platform/symbolic_link.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmarsh::platform {

namespace {

// As many links as the kernel itself follows on one lookup.
constexpr int kMaxLinks = 40;

enum class Entry { missing, link, other };

Entry entryAt(const QString &path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return Entry::missing;
    }
    return S_ISLNK(info.st_mode) ? Entry::link : Entry::other;
}

QString folderOf(const QString &path, qsizetype cut) {
    return cut <= 0 ? QString(path_rules::kSeparator) : path.left(cut);
}

// The kernel's own name for what the path reaches: one open and one read, where realpath asks
// about every component of the path in turn. Anything but a plain absolute name is left to
// realpath.
std::optional<QString> nameOfOpened(const QByteArray &path) {
    const int fd = ::open(path.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<QString> name = nameOfDescriptor(fd);
    ::close(fd);
    return name;
}

enum class Walk { withoutLinks, throughLinks, missing, unknown };

// How the kernel walks to the path when told to refuse every link on the way: a path that
// exists and is reached without one is its own real location.
Walk walkTo(const QByteArray &path) {
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.constData(), &how, sizeof how);
    if (fd >= 0) {
        ::close(static_cast<int>(fd));
        return Walk::withoutLinks;
    }
    // A missing name met before any link: an open that follows links stops there as well.
    return errno == ELOOP ? Walk::throughLinks : errno == ENOENT ? Walk::missing : Walk::unknown;
}

std::optional<QString> resolvedByRealpath(const QString &path) {
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(path).constData(), resolved) == nullptr) {
        return std::nullopt;
    }
    return QFile::decodeName(resolved);
}

bool hasNoDotNames(const QString &path) {
    return path_rules::normalize(path) == path;
}

QString resolve(const QString &absolute, int linksLeft) {
    // Walks up by text only until something exists: ".." in the written part is left to the
    // kernel (or realpath), which reads it through the links before it.
    QString existing = absolute;
    QString rest;
    while (existing.size() > 1) {
        // Whatever exists, links and all, in one open; a dangling link or a missing name is
        // taken apart below.
        const QByteArray native = QFile::encodeName(existing);
        const Walk walk = walkTo(native);
        // A missing name met before any link: every name before it is where it is written, and
        // the rest does not exist. ("." and ".." are left to the walk up, which reads them in turn.)
        if (walk == Walk::withoutLinks || (walk == Walk::missing && hasNoDotNames(existing))) {
            return path_rules::normalize(path_rules::join(existing, rest));
        }
        if (walk != Walk::missing) {
            if (const std::optional<QString> opened = nameOfOpened(native)) {
                return path_rules::normalize(path_rules::join(*opened, rest));
            }
        }
        const qsizetype cut = existing.lastIndexOf(path_rules::kSeparator);
        // A walk that met a missing name before any link ends before this entry, so it is missing.
        const Entry entry = walk == Walk::missing ? Entry::missing : entryAt(existing);
        if (entry == Entry::link && linksLeft > 0) {
            if (const std::optional<QString> target = SymbolicLink::text(existing)) {
                return resolve(path_rules::join(path_rules::join(folderOf(existing, cut), *target), rest),
                               linksLeft - 1);
            }
        }
        if (entry != Entry::missing) {
            if (const std::optional<QString> resolved = resolvedByRealpath(existing)) {
                return path_rules::normalize(path_rules::join(*resolved, rest));
            }
        }
        rest = path_rules::join(existing.mid(cut + 1), rest);
        existing = folderOf(existing, cut);
    }
    return path_rules::normalize(path_rules::join(existing, rest));
}

} // namespace

QString RealLocation::of(const QString &path) {
    const QString absolute = path_rules::isAbsolute(path) ? path : path_rules::join(QDir::currentPath(), path);
    return resolve(absolute, kMaxLinks);
}

} // namespace quillmarsh::platform
