#include "data/services/store/wal_catch_up.h"

#include "data/services/store/sqlite_connection.h"
#include "data/services/store/sqlite_statement.h"
#include "data/services/store/sqlite_transaction.h"
#include "data/services/store/wal_checkpointer.h"
#include "data/services/store/write_gate.h"

#include <sqlite3.h>

#include <chrono>
#include <exception>
#include <string>

namespace quillmarsh {

namespace {

// How long the worker waits for the gate, and for another program's lock, before it leaves the log
// to its next run.
constexpr std::chrono::milliseconds kTurnWait{5000};
// How long it waits for a gap between the writers' transactions while they are not far ahead, before
// it copies what they added meanwhile.
constexpr std::chrono::milliseconds kGapWait{100};

int64_t userVersion(SqliteConnection &connection) {
    SqliteStatement version = connection.prepare("PRAGMA user_version");
    version.step();
    return version.columnInt64(0);
}

} // namespace

WalCatchUp::LogPin::LogPin(SqliteConnection &pin) : pin_(pin) {
    pin_.exec("BEGIN; SELECT 1 FROM sqlite_master LIMIT 1");
}

WalCatchUp::LogPin::~LogPin() {
    try {
        release();
    } catch (const std::exception &) {
        // The connection goes with the run: its read transaction ends with it.
    }
}

void WalCatchUp::LogPin::release() {
    if (held_) {
        held_ = false;
        pin_.exec("ROLLBACK");
    }
}

WalCatchUp::WalCatchUp(QString filePath, std::shared_ptr<WriteGate> gate)
    : filePath_(std::move(filePath)), gate_(std::move(gate)) {}

WalCatchUp::WritersLetOn::~WritersLetOn() {
    gate_.letWritersOn();
}

void WalCatchUp::run(const std::atomic_bool &stop) {
    // However the run ends: a writer that passes the mark again holds them back again.
    const WritersLetOn letOn(*gate_);
    SqliteConnection copier(filePath_);
    copier.shareWriteGate(gate_);
    copier.setBusyTimeout(kTurnWait);
    copier.exec("PRAGMA synchronous=NORMAL");
    WalCheckpointer::limitLogFile(copier.handle());
    SqliteConnection pin(filePath_);
    while (!stop) {
        LogPin pinned(pin);
        const unsigned long endedBefore = gate_->transactionsEnded();
        const Copied copied = checkpoint(copier);
        if (!copied.ran || copied.logged == 0) {
            return;
        }
        const bool copiedWhole = copied.copied == copied.logged;
        const bool farAhead = copied.logged >= kFarAheadPages || gate_->writersHeldBack();
        if ((copiedWhole || farAhead) && startOver(copier, pinned, copiedWhole, farAhead, endedBefore)) {
            return;
        }
    }
}

WalCatchUp::Copied WalCatchUp::checkpoint(SqliteConnection &copier) {
    Copied copied;
    copied.ran = sqlite3_wal_checkpoint_v2(copier.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                           &copied.logged, &copied.copied) == SQLITE_OK;
    return copied;
}

bool WalCatchUp::startOver(SqliteConnection &copier, LogPin &pinned, bool copiedWhole, bool farAhead,
                           unsigned long endedBefore) {
    if (!(gate_->reserveToCatchUp(farAhead ? kTurnWait : kGapWait))) {
        return false;
    }
    const WriteTurn turn(gate_);
    // What this process's writers committed since the pin was taken is in the log but not copied.
    const bool whole = copiedWhole && gate_->transactionsEnded() == endedBefore;
    if (!whole && !farAhead) {
        return false;
    }
    pinned.release();
    if (!whole) {
        checkpoint(copier);
    }
    // The log starts over with a commit's first page; the database's own version number, written
    // back as it is, is a page that changes nothing.
    SqliteTransaction write(copier);
    copier.exec("PRAGMA user_version=" + std::to_string(userVersion(copier)));
    write.commit();
    return true;
}

} // namespace quillmarsh
