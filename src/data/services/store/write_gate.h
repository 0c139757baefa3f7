#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace quillmarsh {

// The write lock of one store file as the connections of this process see it: a connection's
// outermost write transaction holds the gate from its BEGIN until its COMMIT or ROLLBACK. A store
// and the connections made from it for threads of their own share one gate, so that a write of one
// thread waits for another thread's transaction in flight, which it can tell apart from a lock
// another program holds.
class WriteGate {
public:
    // Takes the gate, waiting at most `wait` for its holder to let it go. False when it was not had
    // in time, and at once where this thread holds it already (through another connection), which
    // only another transaction of this thread could end.
    bool acquire(std::chrono::milliseconds wait);
    void release();

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::optional<std::thread::id> holder_;
};

} // namespace quillmarsh
