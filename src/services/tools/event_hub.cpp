#include "services/tools/event_hub.h"

#include "core/app_logger.h"
#include "core/error_text.h"

#include <algorithm>

namespace quillmarsh {

namespace {

void logListenerFailure(const McpEvent &event, const QString &error) {
    const QString line =
        QStringLiteral("Event listener failed on ") + event.event + QStringLiteral(": ") + error;
    if (AppLogger *logger = AppLogger::instance()) {
        logger->warn(QStringLiteral("EventHub"), line);
    } else {
        AppLogger::debug(QStringLiteral("EventHub"), line);
    }
}

} // namespace

EventHub &EventHub::instance() {
    static EventHub hub;
    return hub;
}

EventHub::SubscriptionId EventHub::subscribe(Listener listener) {
    const SubscriptionId id = nextId_++;
    listeners_.push_back({id, std::make_shared<Listener>(std::move(listener))});
    return id;
}

void EventHub::unsubscribe(SubscriptionId id) {
    std::erase_if(listeners_, [id](const Entry &entry) { return entry.id == id; });
}

bool EventHub::isSubscribed(SubscriptionId id) const {
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [id](const Entry &entry) { return entry.id == id; });
}

void EventHub::publish(const McpEvent &event) {
    // A copy, so that listeners may join or leave while this event is handed out: one that joins
    // now waits for the next event, one that leaves before its turn gets nothing.
    const std::vector<Entry> snapshot = listeners_;
    for (const Entry &entry : snapshot) {
        if (!isSubscribed(entry.id)) {
            continue;
        }
        try {
            (*entry.listener)(event);
        } catch (const std::exception &error) {
            logListenerFailure(event, errorText(error));
        } catch (...) {
            logListenerFailure(event, QStringLiteral("unknown error"));
        }
    }
}

} // namespace quillmarsh
