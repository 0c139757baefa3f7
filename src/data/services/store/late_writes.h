#pragma once

#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>

namespace quillmarsh {

// Writes a store could not take when they were due (its disk full, its lock held), such as the
// records of renames already made: tried again every kRetry, in the order given, until each goes
// through. A round ends at a write refused for now (a busy store, a full disk); a write refused for
// another cause (a constraint, a damaged file) is logged as a warning and set aside, so that it
// holds back none after it. Lives on the thread that made it, whose event loop retries. What is
// set aside, or still waits when it ends, is left to the recovery pass at the next start: a settle
// not made leaves its intent open.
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
    // Runs the waiting writes in order, up to the first the store refuses for now.
    void retry() noexcept;

    std::deque<Write> waiting_;
    QTimer retry_;
};

} // namespace quillmarsh
