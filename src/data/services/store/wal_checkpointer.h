#pragma once

#include <QString>
#include <QThreadPool>

#include <atomic>

struct sqlite3;

namespace quillmarsh {

// Keeps checkpoints, and the waits for the disk that come with them, away from the connection
// that writes: once a commit leaves the write-ahead log at kPages pages or more, a passive
// checkpoint runs on a worker thread over a connection of its own, while the writer goes on;
// once it is done the writer checkpoints the short rest itself, so the log starts over.
// Should the log still reach kInlinePages, the writer checkpoints passively itself, so the log
// never grows without bound.
class WalCheckpointer {
public:
    static constexpr int kPages = 1000;
    static constexpr int kInlinePages = 20 * kPages;

    // Takes over the writer's log hook (and with it SQLite's own automatic checkpoints).
    WalCheckpointer(sqlite3 *writer, QString filePath);
    // Waits for a checkpoint still running.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

private:
    static int afterCommit(void *self, sqlite3 *writer, const char *database, int pages);
    void checkpointInBackground();

    QString filePath_;
    QThreadPool worker_;
    std::atomic_bool running_{false};
    std::atomic_bool workerCaughtUp_{false};
};

} // namespace quillmarsh
