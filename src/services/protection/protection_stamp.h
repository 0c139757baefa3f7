#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

namespace quillmarsh {

// The stamp of the protection rules in force, which the protection check shares with the threads
// that act on its answers. It moves as soon as a rule may have changed, before the change is
// answered, and never while an act made under the old stamp is under way: an act made under a
// stamp is done whole before the stamp moves, or not at all.
class ProtectionStamp {
public:
    uint64_t value() const { return value_.load(std::memory_order_acquire); }

    // Moves the stamp once no act under it is under way; answers the new value.
    uint64_t advance() {
        const std::lock_guard lock(acting_);
        return value_.fetch_add(1, std::memory_order_acq_rel) + 1;
    }

    // Makes the act while the stamp still holds the value; false, with nothing done, once it moved.
    template <typename Act>
    bool actUnder(uint64_t stamp, Act &&act) const {
        const std::lock_guard lock(acting_);
        if (value_.load(std::memory_order_relaxed) != stamp) {
            return false;
        }
        std::forward<Act>(act)();
        return true;
    }

private:
    mutable std::mutex acting_;
    std::atomic<uint64_t> value_{0};
};

} // namespace quillmarsh
