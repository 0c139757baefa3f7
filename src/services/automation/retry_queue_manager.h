#pragma once

#include "data/models/enums/stored_enums.h"
#include "data/models/retry_task.h"
#include "data/services/store/store.h"
#include "platform/date_time.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace quillmarsh {

// Hands one file event to the rule engine (RuleEngine::process in the program).
using FileEventProcessor =
    std::function<QCoro::Task<void>(QString filePath, RuleTriggerType trigger, std::optional<QString> uid)>;

// Tries the stored retry tasks of the signed-in user again: once a minute every pending task that is
// due goes through the user's rules once more; a task whose file is still locked or whose run raised
// waits longer each time, and is marked failed after its fourth failure or when its file is gone.
class RetryQueueManager : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<DateTime()>;
    // Whether another program still holds the file (ActionExecutor::isFileLocked in the program).
    using LockProbe = std::function<QCoro::Task<bool>(QString filePath)>;

    static constexpr int kScanIntervalMs = 60000;
    // Minutes to wait, indexed by the new retry count clamped to 0..3.
    static constexpr std::array<int64_t, 4> kRetryWaitMinutes = {5, 15, 60, 1440};
    static constexpr int64_t kMaxRetries = 4;

    // The composition root builds the program's queue; tests build their own over their store.
    RetryQueueManager(Store &store, FileEventProcessor processor, LockProbe isLocked,
                      Clock clock = &DateTime::now, int scanIntervalMs = kScanIntervalMs,
                      QObject *parent = nullptr);
    ~RetryQueueManager() override;
    // The queue the composition root built.
    static RetryQueueManager &instance();

    // (Re)starts the periodic scan; the first scan runs one interval after the start.
    void startScanner();
    void stopScanner();
    bool isScannerRunning() const { return scanTimer_ != nullptr; }

    // What each tick does. A scan that is still running makes a second one return at once, so that
    // no task is processed twice.
    QCoro::Task<void> scanAndProcess();

private:
    QCoro::Task<void> processDueTasks();
    QCoro::Task<bool> processTask(RetryTask task);
    void scheduleNextRetry(RetryTask task, const QString &error);
    void markTaskFailed(RetryTask task, const QString &message);

    Store &store_;
    FileEventProcessor processor_;
    LockProbe isLocked_;
    Clock clock_;
    int scanIntervalMs_;
    std::unique_ptr<QTimer> scanTimer_;
    bool scanning_ = false;
};

} // namespace quillmarsh
