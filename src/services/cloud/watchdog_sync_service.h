#pragma once

#include <QObject>

namespace quillmarsh {

// Reads the cached cloud protection ruleset ("watchdog_ruleset_cache") and checks it against
// its format; nothing in the program writes that cache yet, and the service keeps nothing of
// it (nor of "watchdog_last_sync", whose lenient reading cannot fail). Observers hear changed() once
// the cache was read without fault; a faulty cache gives one debug line and no signal.
class WatchdogSyncService : public QObject {
    Q_OBJECT
public:
    // The process-wide service; StateError with the API client's message while the client
    // is not set up.
    static WatchdogSyncService &instance();

    // Starts reading the cache on the next turn of the event loop.
    explicit WatchdogSyncService(QObject *parent = nullptr);

Q_SIGNALS:
    void changed();

private:
    void _loadCachedRuleset();
};

} // namespace quillmarsh
