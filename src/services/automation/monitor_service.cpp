/*
 * Keeps the folder watchers in step with the stored rules and passes file reports on to the rule
 * processor. A refresh compares the folders the rules want with those held, stops the surplus and
 * starts the missing ones. Reports go through admits(); removals then go straight to
 * processEvent(), other changes first wait for a stable length. The service can be destroyed or
 * signed out during a co_await, so a coroutine checks a QPointer before it touches members again,
 * and a pending start is cancelled by taking its folder out of startingDirs_.
 */
#include "services/automation/monitor_service.h"

#include "core/app_logger.h"
#include "core/detached_task.h"
#include "core/error_text.h"
#include "core/service_slot.h"
#include "core/user_context.h"
#include "data/models/rule_path_texts.h"
#include "data/repositories/rule_repository.h"
#include "data/services/store/store.h"
#include "services/automation/monitor_log.h"
#include "services/automation/schedule_config.h"
#include "services/protection/watchdog_service.h"

#include <QPointer>

#include <algorithm>

namespace quillmarsh {

namespace {

using platform::FolderChange;
using platform::FolderChangeKind;

using monitor_log::debugLine;
using monitor_log::kTag;

// The removed case leaves the switch for the final return, so each path returns a value without a
// default label hiding a newly added kind from compiler warnings.
QString kindText(FolderChangeKind kind) {
    switch (kind) {
    case FolderChangeKind::added:
        return QStringLiteral("added");
    case FolderChangeKind::modified:
        return QStringLiteral("modified");
    case FolderChangeKind::removed:
        break;
    }
    return QStringLiteral("removed");
}

// Built like kindText(): whatever is neither added nor modified counts as a deletion.
RuleTriggerType triggerOf(FolderChangeKind kind) {
    switch (kind) {
    case FolderChangeKind::added:
        return RuleTriggerType::onCreated;
    case FolderChangeKind::modified:
        return RuleTriggerType::onModified;
    case FolderChangeKind::removed:
        break;
    }
    return RuleTriggerType::onDeleted;
}

} // namespace

// settlingTick_ and removals_ read settings_, not the parameter, so settings_ must stay declared
// before both in the class.
MonitorService::MonitorService(Store &store, WatchdogService &watchdog, FileEventProcessor processor,
                               RetryQueueManager *retryQueue, MonitorSettings settings, Clock clock,
                               QObject *parent)
    : QObject(parent), store_(store), watchdog_(watchdog), processor_(std::move(processor)),
      retryQueue_(retryQueue), settings_(settings), clock_(std::move(clock)),
      settlingTick_(new SettlingTick(std::chrono::milliseconds(settings_.stableCheckIntervalMs))),
      removals_(settings_.removalBatchMs, [this](const FolderChange &change, const QString &folderRealPath) {
          handleRemoval(change, folderRealPath);
      }) {
    // Single shot, so isActive() tells refreshMonitoring() whether a trailing refresh is already
    // pending.
    trailingRefresh_.setSingleShot(true);
    connect(&trailingRefresh_, &QTimer::timeout, this,
            [this] { startDetached(kTag, refreshMonitoring()); });
}

MonitorService::~MonitorService() {
    dispose();
    settlingTick_->release();
}

MonitorService &MonitorService::instance() {
    return ServiceSlot<MonitorService>::get("MonitorService");
}

// Goes past the refresh gap and leaves lastRefreshAt_ as it was. generation_ is not reset either,
// so what was planned before a dispose() still carries an older number.
QCoro::Task<void> MonitorService::init() {
    // A new sign-in after a sign-out: watchers may be restarted again.
    isDisposed_ = false;
    if (retryQueue_) {
        retryQueue_->startScanner();
    }
    const QPointer<MonitorService> alive(this);
    co_await watchdog_.ensureLoaded();
    if (alive) {
        co_await refreshMonitoringFromRules();
    }
}

// Runs at once when the gap has passed, otherwise leaves the work to one trailing timer. Further
// calls within the gap need nothing more, because the rules are read when the timer fires.
QCoro::Task<void> MonitorService::refreshMonitoring() {
    const DateTime now = clock_();
    const int64_t gapMicros = int64_t{settings_.refreshGapMs} * 1000;
    if (lastRefreshAt_ && lastRefreshAt_->microsTo(now) < gapMicros) {
        if (!trailingRefresh_.isActive()) {
            // Adding 999 rounds up to whole milliseconds, so the timer is not set to end inside
            // the gap. With a gap of 500 ms and 120400 µs gone, 379600 µs remain and the timer
            // gets 380 ms.
            trailingRefresh_.start(
                static_cast<int>((gapMicros - lastRefreshAt_->microsTo(now) + 999) / 1000));
        }
        co_return;
    }
    lastRefreshAt_ = now;
    co_await refreshMonitoringFromRules();
}

// Brings watchers and debounce times in line with the enabled rules. Folders that stay wanted keep
// their running watcher.
QCoro::Task<void> MonitorService::refreshMonitoringFromRules() {
    const QList<Rule> rules = RuleRepository(store_).getEnabledRules(UserContext::instance().uid());
    QStringList wanted;
    QHash<QString, int64_t> storedDebounce;
    for (const Rule &rule : rules) {
        if (rule.sourceDirs.isEmpty() || !isEventTriggerMode(rule.triggerMode)) {
            continue;
        }
        if (ruleHoldsNulPath(rule)) {
            debugLine(QStringLiteral("规则路径含空字符，不予监听: ") + rule.name);
            continue;
        }
        for (const QString &folder : rule.sourceDirs) {
            if (!wanted.contains(folder)) {
                wanted.append(folder);
            }
            // Two rules on one folder: the shorter window drops fewer events of either.
            if (rule.debounceSeconds > 0) {
                // Rules with 10 and 3 seconds on one folder store 10 first and then min(10, 3) =
                // 3, whichever comes first. A rule with 0 has no say.
                const auto known = storedDebounce.constFind(folder);
                storedDebounce.insert(folder, known == storedDebounce.cend()
                                                  ? rule.debounceSeconds
                                                  : std::min(*known, rule.debounceSeconds));
            }
        }
    }
    // The minimum is worked out in a fresh map and then written over the old value; compared with
    // the old value directly, a window could never grow again.
    for (auto it = storedDebounce.cbegin(); it != storedDebounce.cend(); ++it) {
        debounceSeconds_.insert(it.key(), it.value());
    }

    // Folders still starting or restarting count as held, so dropping their rule cancels them too.
    // The names are copied because stopMonitoring() changes these containers during the loop.
    QSet<QString> held = startingDirs_ + restartingDirs_;
    for (const auto &[folder, watcher] : subscriptions_) {
        held.insert(folder);
    }
    for (const QString &folder : held) {
        if (!wanted.contains(folder)) {
            stopMonitoring(folder);
        }
    }
    lastEventTimes_.removeIf([this](const auto &entry) { return subscriptions_.count(entry.key()) == 0; });
    // Each start is detached, so one folder's wait does not hold up the next. A folder already
    // starting is turned away by startMonitoring() itself.
    for (const QString &folder : wanted) {
        if (!isWatching(folder)) {
            startDetached(kTag, startMonitoring(folder));
        }
    }
    debugLine(QStringLiteral("监控服务已更新: %1 个目录").arg(wanted.size()));
    co_return;
}

// Takes the folder by value, since a reference could dangle while the coroutine is suspended.
QCoro::Task<void> MonitorService::startMonitoring(QString folder) {
    // One watcher per folder, also when a second start comes while the first waits below.
    if (isWatching(folder) || startingDirs_.contains(folder)) {
        co_return;
    }
    // This entry is the start's permission to go on: stopMonitoring() and dispose() take it out,
    // and remove() then answers false after the wait. If a stop and a second start both come
    // meanwhile, the first to resume takes the entry and the other ends.
    startingDirs_.insert(folder);
    const QPointer<MonitorService> alive(this);
    co_await watchdog_.ensureLoaded();
    // A stop or sign-out during the wait cancels the start.
    if (!alive || !startingDirs_.remove(folder) || isWatching(folder)) {
        co_return;
    }
    // Asked only after ensureLoaded(), when the protection rules are there to judge by.
    const WatchdogCheckResult protection = watchdog_.check(folder);
    if (!protection.allowed) {
        debugLine(QStringLiteral("看门狗拦截: 禁止监控保护路径 - %1 (%2)")
                      .arg(folder, protection.reason.value_or(QString())));
        co_return;
    }
    // A fresh start begins the count of restart attempts anew.
    restartAttempts_.insert(folder, 0);
    createWatcher(folder);
}

// Also ends a start that is still waiting, through startingDirs_. The folder's debounce time is
// kept and applies again if it is watched later.
void MonitorService::stopMonitoring(const QString &folder) {
    removeSubscription(folder);
    startingDirs_.remove(folder);
    restartingDirs_.remove(folder);
    restartAttempts_.remove(folder);
    cancelStableRetry(folder);
    debugLine(QStringLiteral("已停止目录监听: ") + folder);
}

// Stored whether or not the folder has a watcher. The next refresh overwrites it when a rule on
// that folder carries a positive time. admits() looks it up by the change's root, so the spelling
// must match.
void MonitorService::updateDebounceForPath(const QString &path, int64_t seconds) {
    if (seconds <= 0) {
        debugLine(QStringLiteral("无效的防抖时长: %1 秒，已忽略").arg(seconds));
        return;
    }
    debounceSeconds_.insert(path, seconds);
    debugLine(QStringLiteral("已更新防抖时长: %1 → %2s").arg(path).arg(seconds));
}

// Runs at sign-out and again from the destructor, so it must work on a service already emptied.
void MonitorService::dispose() {
    isDisposed_ = true;
    ++generation_;
    trailingRefresh_.stop();
    removals_.clear();
    // Takes the first entry anew each round, because removal invalidates its iterator; the loop
    // ends only if removeSubscription() erases the entry.
    while (!subscriptions_.empty()) {
        removeSubscription(subscriptions_.begin()->first);
    }
    startingDirs_.clear();
    restartingDirs_.clear();
    restartAttempts_.clear();
    lastEventTimes_.clear();
    while (!stableRetryTimers_.empty()) {
        cancelStableRetry(stableRetryTimers_.begin()->first);
    }
}

// Sorted by folder, as the map is; folders still starting or waiting for a restart are not in it.
QStringList MonitorService::watchedFolders() const {
    QStringList folders;
    for (const auto &[folder, watcher] : subscriptions_) {
        folders.append(folder);
    }
    return folders;
}

// No value means none was set for the folder, and admits() then uses kDefaultDebounceSeconds.
std::optional<int64_t> MonitorService::debounceSecondsOf(const QString &folder) const {
    const auto found = debounceSeconds_.constFind(folder);
    return found == debounceSeconds_.cend() ? std::nullopt : std::optional<int64_t>(*found);
}

// Not a pure check: a passing report stores its time. The path alone is the key, so all kinds of
// change share one window.
bool MonitorService::admits(const FolderChange &change, const std::optional<QString> &folderRealPath) {
    const QString &path = change.path;
    debugLine([&] { return QStringLiteral("检测到文件变更: %1 - %2").arg(kindText(change.kind), path); });
    // A removed path can no longer be resolved on disk, so it is judged with the real path of its
    // folder.
    const WatchdogCheckResult protection =
        folderRealPath ? watchdog_.checkRemoved(path, *folderRealPath) : watchdog_.check(path);
    if (!protection.allowed) {
        debugLine(QStringLiteral("看门狗拦截: 跳过保护路径文件 - %1 (%2)")
                      .arg(path, protection.reason.value_or(QString())));
        return false;
    }
    const int64_t debounce = debounceSeconds_.value(change.root, kDefaultDebounceSeconds);
    const DateTime now = clock_();
    const auto last = lastEventTimes_.find(path);
    if (last == lastEventTimes_.end()) {
        lastEventTimes_.insert(path, now);
        return true;
    }
    // Dropped reports do not move the stored time, so a steady stream still gets through. With 2
    // seconds, reports at 0, 1.5 and 2.1 s pass, drop and pass; one at exactly 2 s passes too.
    if (last->microsTo(now) < debounce * 1000000) {
        debugLine(QStringLiteral("事件过于频繁，跳过: %1 (防抖: %2s)").arg(path).arg(debounce));
        return false;
    }
    *last = now;
    return true;
}

void MonitorService::handleRemoval(const FolderChange &change, const QString &folderRealPath) {
    // Nothing here waits: the report is judged at once and only one that passes starts a task.
    try {
        if (admits(change, folderRealPath)) {
            startDetached(kTag, processEvent(change.path, RuleTriggerType::onDeleted));
        }
    } catch (const std::exception &error) {
        debugLine(QStringLiteral("事件处理异常: %1 - %2").arg(change.path, errorText(error)));
    }
}

QCoro::Task<void> MonitorService::handleEventWithDebounceCheck(FolderChange change) {
    const QString &path = change.path;
    const QPointer<MonitorService> alive(this);
    std::optional<QString> failure;
    try {
        if (!admits(change, std::nullopt)) {
            co_return;
        }
        // The event that starts the wait decides the trigger: a file created and then modified
        // while it settles is handed over as created.
        const RuleTriggerType trigger = triggerOf(change.kind);
        // A file still being written raises an event at creation and another when it is closed:
        // the wait already running (or the retry waiting) for it hands it over once.
        if (settlingPaths_.contains(path) || stableRetryTimers_.count(path) > 0) {
            debugLine(QStringLiteral("文件已在等待稳定，合并本次事件: ") + path);
            co_return;
        }
        // path refers to the change held in the coroutine's own frame, so it stays valid across
        // this wait.
        const bool stable = co_await waitUntilStable(path);
        if (!alive) {
            co_return;
        }
        if (!stable) {
            debugLine(QStringLiteral("文件尚未稳定，安排延迟重试: ") + path);
            scheduleStableRetry(path, trigger);
            co_return;
        }
        // No member is touched after this call, so it needs no further check of alive.
        co_await processEvent(path, trigger);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (failure) {
        debugLine(QStringLiteral("事件处理异常: %1 - %2").arg(path, *failure));
    }
}

QCoro::Task<void> MonitorService::processEvent(QString path, RuleTriggerType trigger) {
    // The file is handled now: a delayed retry still waiting for it would hand it over twice.
    cancelStableRetry(path);
    std::optional<QString> failure;
    // Converted to the processor's optional before the co_await: GCC 12 destroys a temporary
    // argument inside one twice.
    const std::optional<QString> uid = UserContext::instance().uid();
    try {
        // A throwing processor is caught and logged here, so it ends neither the caller nor a
        // detached task with an error.
        co_await processor_(path, trigger, uid);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (failure) {
        debugLine(QStringLiteral("规则引擎处理异常: %1 - %2").arg(path, *failure));
    }
}

} // namespace quillmarsh
