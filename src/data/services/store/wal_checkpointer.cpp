#include "data/services/store/wal_checkpointer.h"

#include "data/services/store/wal_catch_up.h"
#include "data/services/store/write_gate.h"

#include <sqlite3.h>

#include <cstdint>
#include <exception>
#include <string>

namespace quillmarsh {

static_assert(WalCatchUp::kFarAheadPages > WalCheckpointer::kPages);

namespace {

// Each frame of the log is a header of this size and a page; the log itself begins with a header.
constexpr int64_t kFrameHeaderBytes = 24;
constexpr int64_t kLogHeaderBytes = 32;

} // namespace

WalCheckpointer::WalCheckpointer(sqlite3 *writer, QString filePath, std::shared_ptr<WriteGate> gate)
    : filePath_(std::move(filePath)), gate_(std::move(gate)) {
    worker_.setMaxThreadCount(1);
    limitLogFile(writer);
    sqlite3_wal_hook(writer, &WalCheckpointer::afterCommit, this);
}

WalCheckpointer::~WalCheckpointer() {
    stopping_ = true;
    worker_.waitForDone();
    gate_->letWritersOn();
}

void WalCheckpointer::limitLogFile(sqlite3 *connection) {
    sqlite3_stmt *pageSize = nullptr;
    sqlite3_prepare_v2(connection, "PRAGMA page_size", -1, &pageSize, nullptr);
    const int64_t bytes = sqlite3_step(pageSize) == SQLITE_ROW ? sqlite3_column_int64(pageSize, 0) : 0;
    sqlite3_finalize(pageSize);
    const int64_t limit = kKeptLogPages * (bytes + kFrameHeaderBytes) + kLogHeaderBytes;
    sqlite3_exec(connection, ("PRAGMA journal_size_limit=" + std::to_string(limit)).c_str(), nullptr, nullptr,
                 nullptr);
}

namespace {

// A log the worker could not start over (a reader of another connection was still reading it)
// stays past the mark: one run each time it passes another kPages, not one after every commit. A
// commit rarely adds this many pages; one that jumps a mark leaves it to the next one or to the
// backstop.
constexpr int kMarkWindowPages = 64;

bool justPassedAMark(int pages) {
    return pages >= WalCheckpointer::kPages && pages % WalCheckpointer::kPages < kMarkWindowPages;
}

} // namespace

int WalCheckpointer::afterCommit(void *self, sqlite3 *writer, const char *database, int pages) {
    auto *checkpointer = static_cast<WalCheckpointer *>(self);
    if (pages >= kInlinePages) {
        sqlite3_wal_checkpoint_v2(writer, database, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (pages >= WalCatchUp::kFarAheadPages) {
        // Taken while this writer still holds the gate: no other transaction comes in between.
        checkpointer->gate_->holdWritersBack();
        checkpointer->catchUpInBackground();
    } else if (justPassedAMark(pages)) {
        checkpointer->catchUpInBackground();
    }
    return SQLITE_OK;
}

void WalCheckpointer::catchUpInBackground() {
    if (running_.exchange(true)) {
        return;
    }
    worker_.start([this] {
        // Runs again for a hold made while a run let the writers on but had not yet ended: the
        // commit that made it found this one running.
        do {
            try {
                WalCatchUp(filePath_, gate_).run(stopping_);
            } catch (const std::exception &) {
                // The next commit past a mark tries again; the writer's own mark is the backstop.
            }
            running_ = false;
        } while (!stopping_ && gate_->writersHeldBack() && !running_.exchange(true));
    });
}

} // namespace quillmarsh
