#include "data/services/store/wal_checkpointer.h"

#include "data/services/store/sqlite_connection.h"

#include <sqlite3.h>

#include <exception>

namespace quillmarsh {

WalCheckpointer::WalCheckpointer(sqlite3 *writer, QString filePath) : filePath_(std::move(filePath)) {
    worker_.setMaxThreadCount(1);
    sqlite3_wal_hook(writer, &WalCheckpointer::afterCommit, this);
}

WalCheckpointer::~WalCheckpointer() {
    worker_.waitForDone();
}

namespace {

// A log that a busy writer keeps growing cannot start over, so it stays past the mark: one
// checkpoint each time it passes another kPages, not one after every commit. A commit rarely
// adds this many pages; one that jumps a mark leaves it to the next one or to the backstop.
constexpr int kMarkWindowPages = 64;

bool justPassedAMark(int pages) {
    return pages >= WalCheckpointer::kPages && pages % WalCheckpointer::kPages < kMarkWindowPages;
}

} // namespace

int WalCheckpointer::afterCommit(void *self, sqlite3 *writer, const char *database, int pages) {
    auto *checkpointer = static_cast<WalCheckpointer *>(self);
    // Once the worker has copied the log up to where it began, the writer copies the few pages
    // added since: short work, after which its next commit starts the log over from the top. A
    // busy writer so keeps rewriting one file of about kPages pages, which the system has cached,
    // instead of growing it page by page up to kInlinePages.
    if (pages >= kInlinePages || (pages >= kPages && checkpointer->workerCaughtUp_.exchange(false))) {
        sqlite3_wal_checkpoint_v2(writer, database, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (justPassedAMark(pages)) {
        checkpointer->checkpointInBackground();
    }
    return SQLITE_OK;
}

void WalCheckpointer::checkpointInBackground() {
    if (running_.exchange(true)) {
        return;
    }
    worker_.start([this] {
        try {
            SqliteConnection connection(filePath_);
            // A connection learns that the file keeps a write-ahead log only once it has read it.
            connection.exec("PRAGMA schema_version");
            sqlite3_wal_checkpoint_v2(connection.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            workerCaughtUp_ = true;
        } catch (const std::exception &) {
            // The next commit past the mark tries again; the writer's own mark is the backstop.
        }
        running_ = false;
    });
}

} // namespace quillmarsh
