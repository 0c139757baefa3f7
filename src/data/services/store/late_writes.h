#pragma once

#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>

namespace quillmarsh {

// Writes a store could not take when they were due (its disk full, its lock held past the
// timeout), such as the records of renames already made: tried again every kRetry, in the order
// given, until each goes through. Lives on the thread that made it, whose event loop retries.
// What still waits when it ends is left to the recovery pass at the next start.
class LateWrites {
public:
    static constexpr std::chrono::milliseconds kRetry{1000};
    // A write that throws while the store cannot take it, and may be run again then.
    using Write = std::function<void()>;

    LateWrites();
    LateWrites(const LateWrites &) = delete;
    LateWrites &operator=(const LateWrites &) = delete;

    void add(Write write);
    bool isEmpty() const { return waiting_.empty(); }

private:
    // Runs the waiting writes in order, up to the first the store still refuses.
    void retry() noexcept;

    std::deque<Write> waiting_;
    QTimer retry_;
};

} // namespace quillmarsh
