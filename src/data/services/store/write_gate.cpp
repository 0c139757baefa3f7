#include "data/services/store/write_gate.h"

namespace quillmarsh {

bool WriteGate::acquire(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    if (holder_ == std::this_thread::get_id()) {
        return false;
    }
    if (!released_.wait_for(lock, wait, [this] { return !holder_; })) {
        return false;
    }
    holder_ = std::this_thread::get_id();
    return true;
}

void WriteGate::release() {
    {
        const std::lock_guard lock(mutex_);
        holder_.reset();
    }
    released_.notify_one();
}

} // namespace quillmarsh
