#pragma once

#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>

struct sqlite3;

namespace quillmarsh {

class WriteGate;

// Keeps checkpoints, and the waits for the disk that come with them, away from the connection
// that writes: once a commit leaves the write-ahead log at kPages pages or more, a worker thread
// copies the log into the database and starts it over (WalCatchUp), while the writer goes on.
// A commit that leaves it at WalCatchUp::kFarAheadPages or more holds every writer of the store
// back on its write gate until the worker has started the log over. Should the log still reach
// kInlinePages (a worker that keeps failing), the writer checkpoints passively itself, so the log
// never grows without bound.
class WalCheckpointer {
public:
    static constexpr int kPages = 1000;
    static constexpr int kInlinePages = 20 * kPages;
    // Once the log has started over, its file is cut back to this many frames.
    static constexpr int kKeptLogPages = kPages;

    // Has the connection cut the log file back to kKeptLogPages as it starts the log over.
    static void limitLogFile(sqlite3 *connection);

    // Takes over the writer's log hook (and with it SQLite's own automatic checkpoints). `gate` is
    // the writer's: the worker starts the log over within a turn of it.
    WalCheckpointer(sqlite3 *writer, QString filePath, std::shared_ptr<WriteGate> gate);
    // Stops the worker after its current step and waits for it; writers it held back go on.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

private:
    static int afterCommit(void *self, sqlite3 *writer, const char *database, int pages);
    void catchUpInBackground();

    QString filePath_;
    std::shared_ptr<WriteGate> gate_;
    QThreadPool worker_;
    std::atomic_bool running_{false};
    std::atomic_bool stopping_{false};
};

} // namespace quillmarsh
