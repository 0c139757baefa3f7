/*
 * Checks how the hub hands events to its listeners: during the publish call itself, as the tests
 * read the heard list right after it, and with changes to the subscriptions taking effect while an
 * event is under way.
 */
#include "services/tools/event_hub.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quillmarsh;

namespace {

McpEvent event(const QString &name) {
    return McpEvent("rules.create", name, "e", "m", "r");
}

} // namespace

TEST(EventHub, HandsEachEventToTheListenersInSubscriptionOrderEvenWhenOneRaises) {
    EventHub hub;
    QStringList heard;
    // Published before anyone listens, this event is dropped, not kept for later subscribers.
    hub.publish(event("lost"));
    hub.subscribe([&](const McpEvent &e) { heard << "a:" + e.event; });
    hub.subscribe([&](const McpEvent &) { throw std::runtime_error("listener broke"); });
    hub.subscribe([&](const McpEvent &e) { heard << "c:" + e.event; });

    hub.publish(event("rules.created"));
    hub.publish(event("rules.deleted"));
    EXPECT_EQ(heard,
              (QStringList{"a:rules.created", "c:rules.created", "a:rules.deleted", "c:rules.deleted"}));
}

TEST(EventHub, ListenersMayJoinOrLeaveDuringAPublish) {
    EventHub hub;
    QStringList heard;
    // Declared ahead because the first listener captures both by reference; second gets its id
    // only after that listener is subscribed.
    EventHub::SubscriptionId second = 0;
    EventHub::SubscriptionId joined = 0;
    const EventHub::SubscriptionId first = hub.subscribe([&](const McpEvent &e) {
        heard << "first:" + e.event;
        if (e.event == "one") {
            // During "one" the second listener is removed before its turn and hears nothing, while
            // the one that joins hears only from "two" on.
            hub.unsubscribe(second);
            joined = hub.subscribe([&](const McpEvent &later) { heard << "joined:" + later.event; });
        }
    });
    second = hub.subscribe([&](const McpEvent &e) { heard << "second:" + e.event; });

    hub.publish(event("one"));
    EXPECT_EQ(heard, QStringList{"first:one"});

    hub.unsubscribe(first);
    hub.publish(event("two"));
    EXPECT_EQ(heard, (QStringList{"first:one", "joined:two"}));
    EXPECT_EQ(hub.listenerCount(), 1);
    hub.unsubscribe(joined);
    EXPECT_EQ(hub.listenerCount(), 0);
}
