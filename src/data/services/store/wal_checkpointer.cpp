#include "data/services/store/wal_checkpointer.h"

#include "data/services/store/wal_catch_up.h"

#include <sqlite3.h>

#include <exception>

namespace quillmarsh {

static_assert(WalCatchUp::kFarAheadPages > WalCheckpointer::kPages);

WalCheckpointer::WalCheckpointer(sqlite3 *writer, QString filePath, std::shared_ptr<WriteGate> gate)
    : filePath_(std::move(filePath)), gate_(std::move(gate)) {
    worker_.setMaxThreadCount(1);
    sqlite3_wal_hook(writer, &WalCheckpointer::afterCommit, this);
}

WalCheckpointer::~WalCheckpointer() {
    stopping_ = true;
    worker_.waitForDone();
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
        try {
            WalCatchUp(filePath_, gate_).run(stopping_);
        } catch (const std::exception &) {
            // The next commit past a mark tries again; the writer's own mark is the backstop.
        }
        running_ = false;
    });
}

} // namespace quillmarsh
