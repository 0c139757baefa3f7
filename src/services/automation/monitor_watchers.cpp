// The watcher set of MonitorService: one folder watcher per watched folder, restarted with a
// growing back-off when it ends, given up after kMaxRestartAttempts.
#include "services/automation/monitor_service.h"

#include "core/app_logger.h"
#include "core/detached_task.h"
#include "core/file_filter.h"
#include "services/automation/monitor_log.h"

#include <QTimer>

namespace quillmarsh {

namespace {

using platform::FolderChange;
using platform::FolderChangeKind;
using platform::FolderWatcher;

using monitor_log::debugLine;
using monitor_log::kTag;

// Trailing zeros are dropped: 1500 ms reads 1.5 and 3000 ms reads 3.
QString secondsText(int64_t ms) {
    return QString::number(static_cast<double>(ms) / 1000.0);
}

} // namespace

// The signals are connected before start(), so a report made while starting already has its
// receiver. The folder enters subscriptions_ only once start() has returned; a throw leaves no
// entry and goes to the same delayed restart as a watcher that ended.
void MonitorService::createWatcher(const QString &folder) {
    auto *watcher = new FolderWatcher(folder, settings_.watcher, this);
    connect(watcher, &FolderWatcher::changed, this,
            [this](const FolderChange &change) { takeChange(change); });
    connect(watcher, &FolderWatcher::overflowed, this, [watcher](const QString &root) {
        // The system dropped events: list the folder again so that no file is missed.
        debugLine(QStringLiteral("事件队列溢出，重新扫描目录: ") + root);
        watcher->rescan();
    });
    connect(watcher, &FolderWatcher::pollingStarted, this, [](const QString &root, const QString &reason) {
        const QString message = QStringLiteral("无法继续实时监听，改为定时轮询: %1 (%2)").arg(root, reason);
        debugLine(message);
        if (auto *log = AppLogger::instance()) {
            log->warn(kTag, message);
        }
    });
    connect(watcher, &FolderWatcher::finished, this,
            [this](const QString &root) { handleWatcherDone(root); });
    try {
        watcher->start();
    } catch (const std::exception &error) {
        watcher->deleteLater();
        debugLine(QStringLiteral("创建 watcher 失败: %1 - %2").arg(folder, QString::fromUtf8(error.what())));
        scheduleRestart(folder);
        return;
    }
    subscriptions_[folder] = watcher;
    debugLine(QStringLiteral("已启动目录监听: ") + folder);
}

// An ignored path returns first, so it neither joins the waiting removals nor flushes them. With a
// and b removed and then c created, the first two wait in removals_ until c arrives and pushes
// them out ahead of itself.
void MonitorService::takeChange(const FolderChange &change) {
    if (FileFilter::shouldIgnore(change.path)) {
        return;
    }
    if (change.kind == FolderChangeKind::removed) {
        removals_.add(change);
        return;
    }
    removals_.flush();
    startDetached(kTag, handleEventWithDebounceCheck(change));
}

void MonitorService::handleWatcherDone(const QString &folder) {
    debugLine(QStringLiteral("Watcher 流关闭: ") + folder);
    removeSubscription(folder);
    scheduleRestart(folder);
}

// disconnect(this) cuts the four connections made in createWatcher(), so nothing the old watcher
// still emits before its deletion can reach this service or plan another restart.
void MonitorService::removeSubscription(const QString &folder) {
    const auto found = subscriptions_.find(folder);
    if (found != subscriptions_.end()) {
        // Later, because the watcher may be the one reporting right now.
        found->second->disconnect(this);
        found->second->deleteLater();
        subscriptions_.erase(found);
    }
}

// A folder already waiting returns before the count is raised, so repeated calls during one delay
// use up a single attempt. Attempt n waits n steps: with a restartStepMs of 2000 the first waits 2
// s and the third 6 s.
void MonitorService::scheduleRestart(const QString &folder) {
    if (restartingDirs_.contains(folder)) {
        return;
    }
    const int attempt = restartAttempts_.value(folder, 0) + 1;
    restartAttempts_.insert(folder, attempt);
    if (attempt > kMaxRestartAttempts) {
        debugLine(
            QStringLiteral("Watcher 连续重启超过 %1 次，放弃重启: %2").arg(kMaxRestartAttempts).arg(folder));
        restartingDirs_.remove(folder);
        return;
    }
    restartingDirs_.insert(folder);
    const int64_t delayMs = int64_t{attempt} * settings_.restartStepMs;
    debugLine(QStringLiteral("将在 %1s 后尝试重启 watcher (%2/%3): %4")
                  .arg(secondsText(delayMs))
                  .arg(attempt)
                  .arg(kMaxRestartAttempts)
                  .arg(folder));
    // remove() tests and clears the waiting mark in one step, which lets a later failure plan the
    // next attempt. With this as the context object, the call is dropped when the service is
    // destroyed first.
    QTimer::singleShot(static_cast<int>(delayMs), this, [this, folder, generation = generation_] {
        // A sign-out or a stop of the folder since the restart was planned cancels it.
        if (isDisposed_ || generation != generation_ || !restartingDirs_.remove(folder)) {
            return;
        }
        // The folder may be watched again by now; a second createWatcher() would overwrite its
        // entry and leave the earlier watcher running untracked.
        if (!isWatching(folder)) {
            createWatcher(folder);
        }
    });
}

} // namespace quillmarsh
