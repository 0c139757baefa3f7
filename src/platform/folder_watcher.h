#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quillmarsh::platform {

// What happened to a file below a watched folder.
enum class FolderChangeKind { added, modified, removed };

struct FolderChange {
    FolderChangeKind kind = FolderChangeKind::added;
    // Full path of the file.
    QString path;
    // The watched folder whose watcher saw it.
    QString root;
};

struct FolderWatcherOptions {
    // How often a folder is compared with its last listing once it is polled instead of watched.
    int pollIntervalMs = 2000;
    // Treat the system's watch limit as reached after this many watches (lets the polling
    // fallback be exercised without changing a system-wide setting).
    std::optional<int> watchLimit;
    // After each read the system's queue is left alone this long, so that a burst of changes (a
    // run moving thousands of files out) is read in a few large reads instead of waking the event
    // loop once for every change.
    int readPauseMs = 20;
};

// Watches one folder with its whole subtree and reports files that appear (created or moved in),
// are written (closed after writing) or go away (deleted or moved out). Folders created later are
// watched as they appear and listed once, so files made in them before their watch existed are
// reported too. Folders themselves are not reported.
//
// Signals:
//  - changed: one file event;
//  - overflowed: the system dropped events, so the tree should be listed again (rescan());
//  - pollingStarted: the system has no watches left, so the folder is now compared with its last
//    listing every pollIntervalMs instead;
//  - finished: the watched folder itself went away (deleted, moved, unmounted); no more events.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    explicit FolderWatcher(QString root, FolderWatcherOptions options = {}, QObject *parent = nullptr);
    ~FolderWatcher() override;

    // Watches the folder and every folder below it. Throws FileSystemError when the folder is not
    // there or the system refuses a watcher; running out of watches is not an error (polling).
    void start();
    // Reports every file now below the folder as added, and watches folders that lack a watch.
    void rescan();

    const QString &root() const { return root_; }
    bool isPolling() const;
    // The number of folders holding a watch.
    int watchCount() const;

Q_SIGNALS:
    void changed(const quillmarsh::platform::FolderChange &change);
    void overflowed(const QString &root);
    void pollingStarted(const QString &root, const QString &reason);
    void finished(const QString &root);

private:
    struct Impl;
    QString root_;
    std::unique_ptr<Impl> impl_;
};

} // namespace quillmarsh::platform
