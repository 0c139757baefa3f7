#pragma once

#include "data/services/store/write_gate.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace quillmarsh {

// The pause of a coroutine on the event loop's thread between two of its tries for a store's
// write gate: at most `longest`, ended as soon as the gate may pass to a waiter. Made before the
// try it follows, so that a gate let go during that try ends it at once too. Without a gate, or
// on a thread without an event loop, it is the plain pause.
class GatePause {
public:
    GatePause(WriteGate *gate, std::chrono::milliseconds longest);
    ~GatePause();
    GatePause(const GatePause &) = delete;
    GatePause &operator=(const GatePause &) = delete;

    QCoro::Task<void> elapsed();

private:
    struct Wait;
    std::shared_ptr<Wait> wait_;
    std::chrono::milliseconds longest_;
};

} // namespace quillmarsh
