#pragma once

#include "data/models/enums/stored_enums.h"
#include "data/services/store/store.h"
#include "platform/date_time.h"
#include "platform/folder_watcher.h"
#include "services/automation/removal_batch.h"
#include "services/automation/retry_queue_manager.h"
#include "services/automation/settling_tick.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quillmarsh {

class WatchdogService;

// The waits of the folder monitor. The defaults are the program's; tests shorten them.
struct MonitorSettings {
    // Between two length readings of the stability wait.
    int stableCheckIntervalMs = 500;
    // Before a delayed stability retry.
    int stableRetryDelayMs = 5000;
    // A restart waits this times the attempt number.
    int restartStepMs = 5000;
    // Refreshes closer together than this are folded into one that runs when the gap has passed.
    int refreshGapMs = 500;
    // Files that went away are handled together this long after the first of them.
    int removalBatchMs = 50;
    platform::FolderWatcherOptions watcher;
};

// Watches the source folders of the signed-in user's enabled real-time rules (each with its whole
// subtree, one watcher per folder) and hands each file that appears, changes or goes away to the
// rule engine: protected paths and repeated events are dropped, and a new or changed file is only
// handed over once its length has stopped changing (retried later when it has not).
// The members are spread over monitor_service.cpp (rules, events), monitor_watchers.cpp (the
// watcher set with its restart back-off) and monitor_stability.cpp (the stability wait and its
// retries).
class MonitorService : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<DateTime()>;

    static constexpr int kStablePasses = 5;
    static constexpr int kMaxStableRetryTimers = 10;
    static constexpr int kMaxStableRetryAttempts = 3;
    static constexpr int kMaxRestartAttempts = 5;
    static constexpr int64_t kDefaultDebounceSeconds = 1;

    // The composition root builds the program's monitor; tests build their own over their store.
    // The retry queue, when given, is started by init().
    MonitorService(Store &store, WatchdogService &watchdog, FileEventProcessor processor,
                   RetryQueueManager *retryQueue = nullptr, MonitorSettings settings = {},
                   Clock clock = &DateTime::now, QObject *parent = nullptr);
    ~MonitorService() override;
    // The monitor the composition root built.
    static MonitorService &instance();

    // At sign-in: starts the retry scanner, loads the protection rules and builds the watchers.
    QCoro::Task<void> init();
    // After a change of the automatic rules. A call sooner than the refresh gap after the last refresh
    // is folded into one refresh at the end of the gap, so the last change always reaches the watchers.
    QCoro::Task<void> refreshMonitoring();
    // Starts the folder's watcher unless it has one (or one is starting) or protection forbids it.
    QCoro::Task<void> startMonitoring(QString folder);
    void stopMonitoring(const QString &folder);
    // The debounce time of a watched folder; 0 or less is ignored.
    void updateDebounceForPath(const QString &path, int64_t seconds);
    // At sign-out: every watcher, restart and delayed retry ends.
    void dispose();

    QStringList watchedFolders() const;
    bool isWatching(const QString &folder) const { return subscriptions_.count(folder) > 0; }
    bool isRestarting(const QString &folder) const { return restartingDirs_.contains(folder); }
    int restartAttempts(const QString &folder) const { return restartAttempts_.value(folder, 0); }
    int pendingStableRetries() const { return static_cast<int>(stableRetryTimers_.size()); }
    std::optional<int64_t> debounceSecondsOf(const QString &folder) const;
    bool isDisposed() const { return isDisposed_; }

private:
    QCoro::Task<void> refreshMonitoringFromRules();
    void createWatcher(const QString &folder);
    void handleWatcherDone(const QString &folder);
    void removeSubscription(const QString &folder);
    void scheduleRestart(const QString &folder);
    // A report of the watchers: a file that went away joins the batch of removals, any other
    // report is handled after the batch.
    void takeChange(const platform::FolderChange &change);
    // Whether a report is handled: protection allows its path and it is no repeat within its
    // folder's debounce time (then its time is kept). A removed file comes with where its folder
    // really is (from its batch).
    bool admits(const platform::FolderChange &change, const std::optional<QString> &folderRealPath);
    // A file that went away, from its batch.
    void handleRemoval(const platform::FolderChange &change, const QString &folderRealPath);
    // A file that appeared or changed: handed over once its length has stopped changing.
    QCoro::Task<void> handleEventWithDebounceCheck(platform::FolderChange change);
    QCoro::Task<void> processEvent(QString path, RuleTriggerType trigger);
    QCoro::Task<bool> waitUntilStable(QString path);
    QCoro::Task<bool> readUntilStable(QString path);
    void scheduleStableRetry(const QString &path, RuleTriggerType trigger, int attempt = 1);
    QCoro::Task<void> executeStableRetry(QString path, RuleTriggerType trigger, int attempt);
    void cancelStableRetry(const QString &path);
    // Waits one reading interval of the stability wait; false when this service went away meanwhile.
    QCoro::Task<bool> pause();

    Store &store_;
    WatchdogService &watchdog_;
    FileEventProcessor processor_;
    RetryQueueManager *retryQueue_;
    MonitorSettings settings_;
    Clock clock_;

    std::map<QString, platform::FolderWatcher *> subscriptions_;
    // Folders waiting for the protection rules before their watcher is created.
    QSet<QString> startingDirs_;
    QSet<QString> restartingDirs_;
    // Files whose stability wait is running.
    QSet<QString> settlingPaths_;
    // Paces the readings of every settling file; released (not deleted) when the service goes.
    SettlingTick *settlingTick_;
    bool isDisposed_ = false;
    // Counts sign-outs, so that a restart planned before one never acts after it.
    int generation_ = 0;
    QHash<QString, DateTime> lastEventTimes_;
    QHash<QString, int> restartAttempts_;
    std::map<QString, QTimer *> stableRetryTimers_;
    QHash<QString, int64_t> debounceSeconds_;
    std::optional<DateTime> lastRefreshAt_;
    QTimer trailingRefresh_;
    RemovalBatch removals_;
};

} // namespace quillmarsh
