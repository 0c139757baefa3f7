/*
 * Holds one event hub subscription, whose handler checks that the owner still lives and that the
 * event's name is listed before it runs the callback.
 */
#include "presentation/view_models/tool_event_follower.h"

#include "services/tools/event_hub.h"

#include <QPointer>

namespace quillmarsh {

ToolEventFollower::ToolEventFollower(QObject *owner, QStringList events, OnEvent onEvent) {
    subscription_ = EventHub::instance().subscribe(
        [owner = QPointer<QObject>(owner), events = std::move(events), onEvent = std::move(onEvent)](
            const McpEvent &event) {
            if (owner && events.contains(event.event)) {
                onEvent();
            }
        });
}

ToolEventFollower::~ToolEventFollower() {
    stop();
}

// The reset lets a second call, such as the destructor's, do nothing.
void ToolEventFollower::stop() {
    if (subscription_) {
        EventHub::instance().unsubscribe(*subscription_);
        subscription_.reset();
    }
}

} // namespace quillmarsh
