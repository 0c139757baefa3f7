/*
 * Works through the stored retry tasks from a repeating timer. Each tick starts scanAndProcess(),
 * and processDueTasks() selects the due rows and awaits processTask() on them one after another. A
 * task is then deleted, stored again with a later time, or marked failed, so the store carries the
 * queue from one scan to the next.
 */
#include "services/automation/retry_queue_manager.h"

#include "core/app_logger.h"
#include "core/detached_task.h"
#include "core/error_text.h"
#include "core/service_slot.h"
#include "core/user_context.h"
#include "data/services/store/store.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("RetryQueueManager");
const DebugLine debugLine(kTag);

} // namespace

RetryQueueManager::RetryQueueManager(Store &store, FileEventProcessor processor, LockProbe isLocked,
                                     Clock clock, int scanIntervalMs, QObject *parent)
    : QObject(parent), store_(store), processor_(std::move(processor)), isLocked_(std::move(isLocked)),
      clock_(std::move(clock)), scanIntervalMs_(scanIntervalMs) {}

RetryQueueManager::~RetryQueueManager() {
}

RetryQueueManager &RetryQueueManager::instance() {
    return ServiceSlot<RetryQueueManager>::get("RetryQueueManager");
}

void RetryQueueManager::startScanner() {
    stopScanner();
    scanTimer_ = std::make_unique<QTimer>();
    scanTimer_->setInterval(scanIntervalMs_);
    connect(scanTimer_.get(), &QTimer::timeout, this,
            [this] { startDetached(kTag, scanAndProcess()); });
    scanTimer_->start();
    debugLine(QStringLiteral("重试队列扫描器已启动"));
}

// Only the timer goes: a scan already under way runs on, and scanning_ stays set until it ends.
void RetryQueueManager::stopScanner() {
    scanTimer_.reset();
}

QCoro::Task<void> RetryQueueManager::scanAndProcess() {
    if (scanning_) {
        debugLine(QStringLiteral("上一轮重试扫描尚未结束，跳过本轮"));
        co_return;
    }
    const QPointer<RetryQueueManager> alive(this);
    scanning_ = true;
    // The error text is carried out of the catch block so that success and failure share the path
    // that tests alive and clears scanning_. A flag left set would make every later tick return at
    // once.
    std::optional<QString> failure;
    try {
        co_await processDueTasks();
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!alive) {
        co_return;
    }
    scanning_ = false;
    if (failure) {
        debugLine(QStringLiteral("重试队列扫描异常: ") + *failure);
    }
}

QCoro::Task<void> RetryQueueManager::processDueTasks() {
    const QPointer<RetryQueueManager> alive(this);
    // One clock reading serves the whole selection, and the comparison is strict: a task due
    // exactly now waits for the next scan.
    const DateTime now = clock_();
    const QList<RetryTask> due =
        store_.retryTasks().select(SqlFilter()
                                       .equals("uid", UserContext::instance().uid())
                                       .equals("status", static_cast<int64_t>(RetryStatus::pending))
                                       .where("\"nextRetryTime\" < ?", {now.utcMicros()})
                                       .orderBy("\"id\""));
    for (const RetryTask &task : due) {
        co_await processTask(task);
        if (!alive) {
            co_return;
        }
    }
}

// Returns true only when the task went through the rules and its row was removed. A missing file
// is final at once, whatever its retry count, while a lock or an exception counts as one more
// failed try.
QCoro::Task<bool> RetryQueueManager::processTask(RetryTask task) {
    std::optional<QString> failure;
    try {
        if (!QFileInfo::exists(task.filePath)) {
            markTaskFailed(task, QStringLiteral("文件不存在"));
            co_return false;
        }
        if (co_await isLocked_(task.filePath)) {
            scheduleNextRetry(task, QStringLiteral("文件仍被锁定"));
            co_return false;
        }
        // A retried file goes through all of the user's rules again; the engine logs what it does.
        co_await processor_(task.filePath, task.triggerType, task.uid);
        // Removed only after the processor has finished: if the program ends during the run, the
        // row is still pending and the file is tried again.
        store_.write([&] { store_.retryTasks().removeWhere(SqlFilter().equals("id", task.id)); });
        debugLine(QStringLiteral("重试任务已处理: ") + task.filePath);
        co_return true;
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    scheduleNextRetry(task, *failure);
    co_return false;
}

void RetryQueueManager::scheduleNextRetry(RetryTask task, const QString &error) {
    task.retryCount += 1;
    task.lastError = error;
    if (task.retryCount >= kMaxRetries) {
        markTaskFailed(task, QStringLiteral("超过最大重试次数: ") + error);
        return;
    }
    // The count has already been raised, so a task stored with retryCount 0 waits 15 minutes, then
    // 60, then 1440, and its fourth failure ends in markTaskFailed() above.
    const int64_t index = std::clamp<int64_t>(task.retryCount, 0, kRetryWaitMinutes.size() - 1);
    task.nextRetryTime = clock_().addSecs(kRetryWaitMinutes[index] * 60);
    store_.write([&] { store_.retryTasks().put(task); });
    debugLine(QStringLiteral("重试任务将在 %1 分钟后再试 (%2): %3")
                  .arg(kRetryWaitMinutes[index])
                  .arg(task.retryCount)
                  .arg(task.filePath));
}

// The row stays in the store with its last error; processDueTasks() selects pending rows only and
// so passes it over.
void RetryQueueManager::markTaskFailed(RetryTask task, const QString &message) {
    task.status = RetryStatus::failed;
    task.lastError = message;
    store_.write([&] { store_.retryTasks().put(task); });
    debugLine(QStringLiteral("重试任务失败: %1 - %2").arg(task.filePath, message));
}

} // namespace quillmarsh
