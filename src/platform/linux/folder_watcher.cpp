/*
 * Reports changes to files below a root folder through inotify, with one watch per folder because
 * a watch does not cover subfolders. start() opens the descriptor and walks the tree to add
 * watches; later the notifier wakes readEvents(), and handle() turns each event into a signal and
 * keeps the watches in step with the tree. When watches run out, all of them are dropped for good
 * and a timer compares listings instead. Both ways stop in end(), which tells once that the root
 * is gone.
 */
#include "platform/folder_watcher.h"

#include "platform/file_system_error.h"
#include "platform/folder_listing.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmarsh::platform {

namespace {

// IN_CLOSE_WRITE reports a change when a writer closes the file, not at each write. IN_ONLYDIR and
// IN_DONT_FOLLOW refuse anything but a real folder, and IN_EXCL_UNLINK silences files that are
// already unlinked but still open.
constexpr uint32_t kWatchMask = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// An empty name gives the folder with a closing slash, which isInsideOrSame() uses as its prefix.
QString childPath(const QString &dir, const QString &name) {
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

// The same of a name as the system reports it, built in one piece: a name of plain ASCII (nearly
// every name) is widened as it stands, any other is decoded as the file system's names are.
QString childPath(const QString &dir, const char *name) {
    const qsizetype length = static_cast<qsizetype>(std::strlen(name));
    if (!std::all_of(name, name + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return childPath(dir, QFile::decodeName(name));
    }
    // Where the name begins: 6 for "/home", 1 for "/". The string starts uninitialized, so the
    // folder, the slash before this index and the name must together fill it.
    const qsizetype at = dir.endsWith(QLatin1Char('/')) ? dir.size() : dir.size() + 1;
    QString path(at + length, Qt::Uninitialized);
    QChar *out = path.data();
    std::copy(dir.cbegin(), dir.cend(), out);
    out[at - 1] = QLatin1Char('/');
    std::transform(name, name + length, out + at, [](char c) { return QChar(static_cast<char16_t>(c)); });
    return path;
}

// The closing slash in the prefix keeps "/a/bc" from counting as inside "/a/b".
bool isInsideOrSame(const QString &path, const QString &folder) {
    return path == folder || path.startsWith(childPath(folder, QString()));
}

// Size and change time in nanoseconds: what the polling fallback compares.
struct FileStamp {
    // No real file has this size, so a file whose status query failed differs from one that was
    // read.
    qint64 size = -1;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp &) const = default;
};

// Takes a link's own stamp, not its target's. A time of 2 s and 5 ns becomes 2000000005.
FileStamp stampOf(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return {};
    }
    return {static_cast<qint64>(st.st_size),
            static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

} // namespace

struct FolderWatcher::Impl {
    FolderWatcher &owner;
    FolderWatcherOptions options;
    int fd = -1;
    // Tells the loss of the root, which ends the watcher, from the loss of a subfolder.
    int rootWd = -1;
    bool ended = false;
    // Never goes back to false: once polling starts, it stays.
    bool polling = false;
    std::unique_ptr<QSocketNotifier> notifier;
    // Watch descriptor to folder path; an event carries just the descriptor and the entry's name,
    // so its full path depends on this map.
    QHash<int, QString> folders;
    QTimer pollTimer;
    QTimer readPause;
    // The listing the next poll compares against; used while polling.
    QHash<QString, FileStamp> snapshot;

    Impl(FolderWatcher &o, FolderWatcherOptions opts) : owner(o), options(opts) {}

    ~Impl() {
        if (fd >= 0) {
            ::close(fd);
        }
    }

    const QString &root() const { return owner.root_; }

    void emitChange(FolderChangeKind kind, const QString &path) {
        Q_EMIT owner.changed({kind, path, root()});
    }

    bool isWatched(const QString &dir) const {
        return std::find(folders.cbegin(), folders.cend(), dir) != folders.cend();
    }

    // Answers false only when the system has no watches left.
    bool addWatch(const QString &dir) {
        int wd = -1;
        // An own limit fails just as the kernel's does, through ENOSPC. With a limit of 2 and two
        // folders watched, a third is refused, but either of the two may be added again because
        // that takes no new watch. The linear search in isWatched() runs only once the limit is
        // reached.
        if (options.watchLimit && folders.size() >= *options.watchLimit && !isWatched(dir)) {
            errno = ENOSPC;
        } else {
            wd = inotify_add_watch(fd, QFile::encodeName(dir).constData(), kWatchMask);
        }
        if (wd < 0) {
            // A folder that vanished or may not be read is simply not watched.
            return errno != ENOSPC;
        }
        // A folder that is already watched answers its old descriptor, so this replaces the path
        // instead of adding an entry.
        folders.insert(wd, dir);
        if (dir == root()) {
            rootWd = wd;
        }
        return true;
    }

    // Watches a folder with its subtree; with report set, its files are reported as added.
    void watchTree(const QString &top, bool report) {
        // walkTree() calls the first function before it lists the folder, so the watch is in place
        // by then: a file created meanwhile shows up in the listing, as an event, or as both.
        walkTree(
            top,
            [&](const QString &dir) {
                // The switch to polling may come in the middle of the walk, which still goes on so
                // that the remaining files are reported.
                if (!polling && !addWatch(dir)) {
                    startPolling(QStringLiteral("no inotify watches left"));
                }
                return true;
            },
            [&](const FolderEntry &file) {
                if (report) {
                    emitChange(FolderChangeKind::added, file.path);
                }
            });
    }

    // A folder moved away would keep its watch and report under its old path. For a deleted folder
    // the kernel may have removed the watch already, so the result of the removal is ignored.
    void dropSubtree(const QString &dir) {
        for (auto it = folders.begin(); it != folders.end();) {
            if (isInsideOrSame(it.value(), dir)) {
                inotify_rm_watch(fd, it.key());
                it = folders.erase(it);
            } else {
                ++it;
            }
        }
    }

    QHash<QString, FileStamp> listStamps() const {
        QHash<QString, FileStamp> out;
        walkTree(
            root(), [](const QString &) { return true; },
            [&](const FolderEntry &file) { out.insert(file.path, stampOf(file.path)); });
        return out;
    }

    // The flag is set first so that a running walk adds no more watches. The snapshot is taken
    // before the timer starts, so existing files are not reported as added by the first poll.
    // Events still queued for the removed watches find no folder in the map and are ignored.
    void startPolling(const QString &reason) {
        polling = true;
        for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
            inotify_rm_watch(fd, it.key());
        }
        folders.clear();
        rootWd = -1;
        snapshot = listStamps();
        pollTimer.setInterval(options.pollIntervalMs);
        QObject::connect(&pollTimer, &QTimer::timeout, &owner, [this] { poll(); });
        pollTimer.start();
        Q_EMIT owner.pollingStarted(root(), reason);
    }

    void poll() {
        if (!QFileInfo(root()).isDir()) {
            end();
            return;
        }
        // With a snapshot of a (3 bytes) and b, and a new listing of a (5 bytes) and c, this
        // reports a as modified, c as added and b as removed. A rename thus shows as one added and
        // one removed file.
        QHash<QString, FileStamp> now = listStamps();
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const auto before = snapshot.constFind(it.key());
            if (before == snapshot.cend()) {
                emitChange(FolderChangeKind::added, it.key());
            } else if (!(*before == it.value())) {
                emitChange(FolderChangeKind::modified, it.key());
            }
        }
        for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
            if (!now.contains(it.key())) {
                emitChange(FolderChangeKind::removed, it.key());
            }
        }
        snapshot = std::move(now);
    }

    void end() {
        if (ended) {
            return;
        }
        // Set before the signal, so that finished is emitted once even if both paths notice the
        // loss.
        ended = true;
        pollTimer.stop();
        // A pending pause would otherwise switch the notifier on again.
        readPause.stop();
        if (notifier) {
            notifier->setEnabled(false);
        }
        Q_EMIT owner.finished(root());
    }

    void readEvents() {
        // The buffer is read as inotify_event structures, so it needs their alignment.
        alignas(struct inotify_event) char buffer[64 * 1024];
        bool overflow = false;
        for (;;) {
            // The descriptor is non-blocking, so the loop drains the queue and stops when nothing
            // is left.
            const ssize_t length = ::read(fd, buffer, sizeof buffer);
            if (length <= 0) {
                break;
            }
            for (ssize_t offset = 0; offset < length;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + offset);
                // Events vary in length: a 16-byte header with a 16-byte name field moves the
                // offset by 32. Advancing here, before the branches, lets them continue safely to
                // the next event.
                offset += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    // Only noted, so that several overflows in one drain give one signal after the
                    // other events are handled.
                    overflow = true;
                    continue;
                }
                if (!handle(*event) || ended) {
                    return;
                }
            }
        }
        if (overflow && !ended) {
            Q_EMIT owner.overflowed(root());
        }
        // While the notifier is off, events gather in the kernel's queue and are then read in one
        // go; the timer switches it on again. Without a pause time it stays on.
        if (!ended && options.readPauseMs > 0) {
            notifier->setEnabled(false);
            readPause.start();
        }
    }

    // Answers false when the watcher ended.
    bool handle(const struct inotify_event &event) {
        const auto folder = folders.constFind(event.wd);
        // Events may still be queued for a watch that was already dropped; they have no path any
        // more.
        if (folder == folders.cend()) {
            return true;
        }
        const bool isRoot = event.wd == rootWd;
        if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
            if (isRoot) {
                end();
                return false;
            }
            // IN_IGNORED is the last event of a watch, so its entry is kept until then. The move
            // or deletion of a subfolder itself is handled through its parent's event.
            if (event.mask & IN_IGNORED) {
                folders.erase(folder);
            }
            return true;
        }
        // Without a name, the event is about the watched folder itself.
        if (event.len == 0) {
            return true;
        }
        // Built before watchTree() or dropSubtree() can change the map that the iterator points
        // into.
        const QString path = childPath(*folder, event.name);
        if (event.mask & IN_ISDIR) {
            if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
                // Files may have been put into the new folder before its watch existed, so those
                // found are reported as added.
                watchTree(path, true);
            } else if (event.mask & (IN_MOVED_FROM | IN_DELETE)) {
                dropSubtree(path);
            }
            return true;
        }
        // A file that is created and then written gives added first and modified when it is
        // closed.
        if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
            emitChange(FolderChangeKind::added, path);
        } else if (event.mask & IN_CLOSE_WRITE) {
            emitChange(FolderChangeKind::modified, path);
        } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
            emitChange(FolderChangeKind::removed, path);
        }
        return true;
    }
};

FolderWatcher::FolderWatcher(QString root, FolderWatcherOptions options, QObject *parent)
    : QObject(parent), root_(std::move(root)), impl_(std::make_unique<Impl>(*this, options)) {}

FolderWatcher::~FolderWatcher() = default;

void FolderWatcher::start() {
    // A file at this path is refused like a missing one, with ENOENT.
    if (!QFileInfo(root_).isDir()) {
        throw FileSystemError::fromErrno(QStringLiteral("Cannot watch ") + root_, ENOENT);
    }
    impl_->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (impl_->fd < 0) {
        throw FileSystemError::fromErrno(QStringLiteral("Cannot watch ") + root_, errno);
    }
    impl_->notifier = std::make_unique<QSocketNotifier>(impl_->fd, QSocketNotifier::Read);
    connect(impl_->notifier.get(), &QSocketNotifier::activated, this, [this] { impl_->readEvents(); });
    impl_->readPause.setSingleShot(true);
    impl_->readPause.setInterval(impl_->options.readPauseMs);
    connect(&impl_->readPause, &QTimer::timeout, this, [this] { impl_->notifier->setEnabled(true); });
    // Comes last, since watches need the descriptor. Files that already exist are not reported,
    // and running out of watches here already leads to polling.
    impl_->watchTree(root_, false);
}

// Reports each file found below the root as added, whether or not it was reported before.
void FolderWatcher::rescan() {
    if (impl_->ended) {
        return;
    }
    if (impl_->polling) {
        // The snapshot is replaced first, so the next poll does not report the same files again.
        impl_->snapshot = impl_->listStamps();
        for (auto it = impl_->snapshot.cbegin(); it != impl_->snapshot.cend(); ++it) {
            impl_->emitChange(FolderChangeKind::added, it.key());
        }
        return;
    }
    // Folders already watched keep their watch: adding one again answers the same descriptor.
    impl_->watchTree(root_, true);
}

bool FolderWatcher::isPolling() const {
    return impl_->polling;
}

// Falls to 0 once polling has started, since the map is emptied then.
int FolderWatcher::watchCount() const {
    return static_cast<int>(impl_->folders.size());
}

} // namespace quillmarsh::platform
