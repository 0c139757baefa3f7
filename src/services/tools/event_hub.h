#pragma once

#include "services/tool_models/tool_records.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillmarsh {

// The in-process channel on which the tool layer announces what it changed. Listeners run
// synchronously inside publish, in the order they subscribed; an event published while nobody
// listens is lost.
class EventHub {
public:
    using Listener = std::function<void(const McpEvent &event)>;
    using SubscriptionId = uint64_t;

    // The process-wide hub.
    static EventHub &instance();

    // The listener receives every event published after this call returns.
    SubscriptionId subscribe(Listener listener);
    // The listener receives nothing more, also when called from inside a publish.
    void unsubscribe(SubscriptionId id);
    // A listener that raises is logged; the others still run.
    void publish(const McpEvent &event);

    int listenerCount() const { return static_cast<int>(listeners_.size()); }

private:
    struct Entry {
        SubscriptionId id;
        std::shared_ptr<Listener> listener;
    };

    bool isSubscribed(SubscriptionId id) const;

    std::vector<Entry> listeners_;
    SubscriptionId nextId_ = 1;
};

} // namespace quillmarsh
