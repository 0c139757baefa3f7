/*
 * Hands the gate to one thread at a time, for a single transaction or for a turn that spans
 * several. Every way in runs through take, which sleeps on released_ until mayTake agrees, and
 * every way out through letGo, which clears the holder once neither kind of hold is left. Changes
 * that may let a waiter in swap the queued wakes out under mutex_ and announce them after
 * unlocking.
 */
#include "data/services/store/write_gate.h"

#include <utility>

namespace quillmarsh {

bool WriteGate::acquire(std::chrono::milliseconds wait) {
    return take(wait, Hold::transaction);
}

void WriteGate::release() {
    letGo(Hold::transaction);
}

unsigned long WriteGate::transactionsEnded() {
    const std::lock_guard lock(mutex_);
    return transactionsEnded_;
}

int WriteGate::waiting() {
    const std::lock_guard lock(mutex_);
    return waiting_;
}

void WriteGate::wakeOnNextRelease(std::function<void()> wake) {
    const std::lock_guard lock(mutex_);
    wakes_.push_back(std::move(wake));
}

void WriteGate::announceRelease(std::vector<std::function<void()>> wakes) {
    released_.notify_all();
    // Run without the mutex, so a wake may call back into the gate; one it queues there waits for
    // the next release.
    for (const std::function<void()> &wake : wakes) {
        wake();
    }
}

bool WriteGate::reserve(std::chrono::milliseconds wait) {
    return take(wait, Hold::turn);
}

void WriteGate::endTurn() {
    letGo(Hold::turn);
}

void WriteGate::holdWritersBack() {
    const std::lock_guard lock(mutex_);
    writersHeldBack_ = true;
}

void WriteGate::letWritersOn() {
    std::vector<std::function<void()>> wakes;
    {
        const std::lock_guard lock(mutex_);
        // Without a hold to lift, the queued wakes stay for a real release.
        if (!std::exchange(writersHeldBack_, false)) {
            return;
        }
        wakes = std::exchange(wakes_, {});
    }
    announceRelease(std::move(wakes));
}

bool WriteGate::writersHeldBack() {
    const std::lock_guard lock(mutex_);
    return writersHeldBack_;
}

bool WriteGate::reserveToCatchUp(std::chrono::milliseconds wait) {
    return take(wait, Hold::turn, Taker::catchUp);
}

bool WriteGate::mayTake(std::thread::id self, Taker taker) const {
    if (holder_) {
        return false;
    }
    // The hold is tested before ahead_, so it stops even the thread going ahead, and the catch-up
    // turn passes that thread's mark.
    if (writersHeldBack_) {
        return taker == Taker::catchUp;
    }
    return !ahead_ || ahead_ == self;
}

bool WriteGate::take(std::chrono::milliseconds wait, Hold hold, Taker taker) {
    std::unique_lock lock(mutex_);
    const std::thread::id self = std::this_thread::get_id();
    if (holder_ == self) {
        // Only a transaction within this thread's turn, and one at a time.
        if (hold == Hold::turn || !turn_ || inTransaction_) {
            return false;
        }
        inTransaction_ = true;
        return true;
    }
    ++waiting_;
    // The predicate is tested before any sleep: a free gate is taken even with a zero wait.
    const bool taken = released_.wait_for(lock, wait, [&] { return mayTake(self, taker); });
    --waiting_;
    if (!taken) {
        return false;
    }
    holder_ = self;
    (hold == Hold::turn ? turn_ : inTransaction_) = true;
    return true;
}

void WriteGate::letGo(Hold hold) {
    std::vector<std::function<void()>> wakes;
    {
        const std::lock_guard lock(mutex_);
        if (hold == Hold::transaction) {
            ++transactionsEnded_;
        }
        (hold == Hold::turn ? turn_ : inTransaction_) = false;
        // A transaction ending inside a turn stops here: the holder stays and nobody is woken
        // until endTurn. In the other order, the transaction's release frees the gate.
        if (turn_ || inTransaction_) {
            return;
        }
        holder_.reset();
        wakes = std::exchange(wakes_, {});
    }
    // Every waiter: the one that may take it now may be any of them.
    announceRelease(std::move(wakes));
}

bool WriteGate::goAhead() {
    const std::lock_guard lock(mutex_);
    const std::thread::id self = std::this_thread::get_id();
    if (ahead_ && ahead_ != self) {
        return false;
    }
    ahead_ = self;
    // Waits of one thread nest: two marks count 2, and ahead_ is cleared only when the second of
    // them ends.
    ++aheadWaits_;
    return true;
}

void WriteGate::stopGoingAhead() {
    std::vector<std::function<void()>> wakes;
    {
        const std::lock_guard lock(mutex_);
        if (--aheadWaits_ > 0) {
            return;
        }
        ahead_.reset();
        wakes = std::exchange(wakes_, {});
    }
    announceRelease(std::move(wakes));
}

} // namespace quillmarsh
