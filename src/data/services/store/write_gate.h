#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace quillmarsh {

// The write lock of one store file as the connections of this process see it: a connection's
// outermost write transaction holds the gate from its BEGIN until its COMMIT or ROLLBACK. A store
// and the connections made from it for threads of their own share one gate, so that a write of one
// thread waits for another thread's transaction in flight, which it can tell apart from a lock
// another program holds.
// A thread may also take the gate ahead of a run of its own writes (reserve): its transactions
// then take the gate at once, one at a time, and the other threads wait until it ends the turn.
// The event loop's thread, whose every wait stops the window, goes ahead of the others while it
// waits (Ahead): the gate passes to it from the transaction in flight, however many other threads
// are queued or come back for it meanwhile.
// A log far ahead of its checkpoint holds every writer back (holdWritersBack), the event loop's
// thread included, until the checkpoint worker has had its turn (reserveToCatchUp): only it takes
// the gate meanwhile, so the log grows no further while it waits, however busy the writers and
// the machine are.
class WriteGate {
public:
    class Ahead;

    // Takes the gate, waiting at most `wait` for its holder to let it go. False when it was not had
    // in time, and at once where this thread holds it already (through another connection), which
    // only another transaction of this thread could end; true at once within this thread's turn
    // when no transaction of it holds the gate.
    bool acquire(std::chrono::milliseconds wait);
    void release();

    // Takes the gate for a turn of this thread, waiting at most `wait`: false when it was not had
    // in time or this thread holds it already.
    bool reserve(std::chrono::milliseconds wait);
    // Ends this thread's turn; a transaction still holding the gate keeps it until it ends.
    void endTurn();

    // From now on only a reserveToCatchUp takes the gate, until letWritersOn.
    void holdWritersBack();
    void letWritersOn();
    bool writersHeldBack();
    // A turn of the log's checkpoint worker: past a hold on the writers, ahead of every other thread
    // while there is one, otherwise as reserve.
    bool reserveToCatchUp(std::chrono::milliseconds wait);

    // How many transactions have let the gate go so far: where it has not moved over a stretch,
    // no transaction of this process ended within it.
    unsigned long transactionsEnded();
    // How many threads wait for the gate right now.
    int waiting();

    // Calls `wake` once, on the thread that does it, the next time the gate may pass to a waiter:
    // its holder lets it go, the hold on the writers is lifted or a thread stops going ahead. For
    // a wait at the event loop's level, which cannot block on the gate: it pauses between its tries
    // and is woken from the pause.
    void wakeOnNextRelease(std::function<void()> wake);

private:
    enum class Hold { transaction, turn };
    enum class Taker { writer, catchUp };
    bool take(std::chrono::milliseconds wait, Hold hold, Taker taker = Taker::writer);
    bool mayTake(std::thread::id self, Taker taker) const;
    void letGo(Hold hold);
    // False, marking nothing, where another thread is ahead already.
    bool goAhead();
    void stopGoingAhead();
    // Wakes every waiter once the gate's state has changed; called without the mutex held.
    void announceRelease(std::vector<std::function<void()>> wakes);

    std::mutex mutex_;
    std::condition_variable released_;
    std::optional<std::thread::id> holder_;
    bool turn_ = false;
    bool inTransaction_ = false;
    unsigned long transactionsEnded_ = 0;
    int waiting_ = 0;
    std::vector<std::function<void()>> wakes_;
    // The thread going ahead, and how many of its waits are under way.
    std::optional<std::thread::id> ahead_;
    int aheadWaits_ = 0;
    bool writersHeldBack_ = false;
};

// While it lives, the calling thread goes ahead of every other thread waiting for the gate: they
// take it only once this ends. Held by the event loop's thread over a wait for the gate, awaited
// ones included; a second thread's mark, while one is ahead, marks nothing. An empty one (no gate)
// marks nothing.
class WriteGate::Ahead {
public:
    explicit Ahead(WriteGate *gate) : gate_(gate && gate->goAhead() ? gate : nullptr) {}
    ~Ahead() {
        if (gate_) {
            gate_->stopGoingAhead();
        }
    }
    Ahead(const Ahead &) = delete;
    Ahead &operator=(const Ahead &) = delete;

private:
    WriteGate *gate_;
};

// A turn of this thread on a gate, ended as it goes; an empty one holds nothing.
class WriteTurn {
public:
    WriteTurn() = default;
    explicit WriteTurn(std::shared_ptr<WriteGate> gate) : gate_(std::move(gate)) {}
    WriteTurn(WriteTurn &&) noexcept = default;
    WriteTurn &operator=(WriteTurn &&other) noexcept {
        end();
        gate_ = std::move(other.gate_);
        return *this;
    }
    WriteTurn(const WriteTurn &) = delete;
    WriteTurn &operator=(const WriteTurn &) = delete;
    ~WriteTurn() { end(); }

private:
    void end() {
        if (gate_) {
            std::exchange(gate_, nullptr)->endTurn();
        }
    }

    std::shared_ptr<WriteGate> gate_;
};

} // namespace quillmarsh
