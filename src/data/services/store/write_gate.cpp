#include "data/services/store/write_gate.h"

namespace quillmarsh {

bool WriteGate::acquire(std::chrono::milliseconds wait) {
    return take(wait, Hold::transaction);
}

void WriteGate::release() {
    letGo(Hold::transaction);
}

bool WriteGate::reserve(std::chrono::milliseconds wait) {
    return take(wait, Hold::turn);
}

void WriteGate::endTurn() {
    letGo(Hold::turn);
}

bool WriteGate::take(std::chrono::milliseconds wait, Hold hold) {
    std::unique_lock lock(mutex_);
    if (holder_ == std::this_thread::get_id()) {
        // Only a transaction within this thread's turn, and one at a time.
        if (hold == Hold::turn || !turn_ || inTransaction_) {
            return false;
        }
        inTransaction_ = true;
        return true;
    }
    if (!released_.wait_for(lock, wait, [this] { return !holder_; })) {
        return false;
    }
    holder_ = std::this_thread::get_id();
    (hold == Hold::turn ? turn_ : inTransaction_) = true;
    return true;
}

void WriteGate::letGo(Hold hold) {
    {
        const std::lock_guard lock(mutex_);
        (hold == Hold::turn ? turn_ : inTransaction_) = false;
        if (turn_ || inTransaction_) {
            return;
        }
        holder_.reset();
    }
    released_.notify_one();
}

} // namespace quillmarsh
