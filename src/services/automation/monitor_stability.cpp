// The stability wait of MonitorService and its delayed retries: a new or changed file is handed
// over only once its length has stopped changing and it can be opened.
#include "services/automation/monitor_service.h"

#include "core/detached_task.h"
#include "services/automation/monitor_log.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <filesystem>

namespace quillmarsh {

namespace {

using monitor_log::debugLine;
using monitor_log::kTag;

// The length of a file, or none when it cannot be read.
std::optional<qint64> fileLength(const QString &path) {
    // The error_code overload reports a missing or unreadable file without throwing, which is
    // normal while another program is still writing or moving it.
    std::error_code error;
    const auto length = std::filesystem::file_size(QFile::encodeName(path).toStdString(), error);
    return error ? std::nullopt : std::optional<qint64>(static_cast<qint64>(length));
}

bool canOpenForReading(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

} // namespace

// The pointer is taken before suspending, because afterwards the service may be gone; on false the
// caller must not touch members.
QCoro::Task<bool> MonitorService::pause() {
    const QPointer<MonitorService> alive(this);
    SettlingTick::Wait interval = settlingTick_->wait();
    co_await interval;
    co_return !alive.isNull();
}

// A missing file answers false at once. While the wait runs, its path in settlingPaths_ makes
// handleEventWithDebounceCheck() fold further events into it.
QCoro::Task<bool> MonitorService::waitUntilStable(QString path) {
    if (!QFileInfo::exists(path)) {
        co_return false;
    }
    const QPointer<MonitorService> alive(this);
    settlingPaths_.insert(path);
    const bool stable = co_await readUntilStable(path);
    if (alive) {
        settlingPaths_.remove(path);
    }
    co_return stable;
}

// Needs three equal readings and a successful open. Lengths 10, 20, 20, 20 give equalCount 0, 0,
// 1, 2 and succeed on the fourth pass; an unchanging file succeeds on the third, after two pauses.
// A failed reading leaves the count and last length as they were.
QCoro::Task<bool> MonitorService::readUntilStable(QString path) {
    std::optional<qint64> lastLength;
    int equalCount = 0;
    for (int pass = 1; pass <= kStablePasses; ++pass) {
        const std::optional<qint64> length = fileLength(path);
        bool readable = length.has_value();
        if (readable) {
            if (lastLength && *lastLength == *length) {
                ++equalCount;
                if (equalCount >= 2) {
                    if (canOpenForReading(path)) {
                        co_return true;
                    }
                    // equalCount stays, so the next pass with the same length tries the open
                    // again.
                    readable = false;
                }
            } else {
                equalCount = 0;
            }
        }
        if (readable) {
            lastLength = length;
        } else {
            debugLine(QStringLiteral("文件被锁定，重试 (%1/%2): %3").arg(pass).arg(kStablePasses).arg(path));
        }
        if (!co_await pause()) {
            co_return false;
        }
    }
    co_return false;
}

void MonitorService::scheduleStableRetry(const QString &path, RuleTriggerType trigger, int attempt) {
    // Renewing a path that already waits adds no timer, so the cap does not apply to it: with ten
    // waiting, an eleventh path is dropped but one of the ten is rescheduled.
    const bool held = stableRetryTimers_.count(path) > 0;
    if (!held && stableRetryTimers_.size() >= kMaxStableRetryTimers) {
        debugLine(QStringLiteral("并发重试达上限 (%1)，跳过: %2").arg(kMaxStableRetryTimers).arg(path));
        return;
    }
    cancelStableRetry(path);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer, path, trigger, attempt] {
        // Erased before the retry runs, so the map holds only timers still to fire. deleteLater()
        // is needed because the timer is still emitting its signal.
        stableRetryTimers_.erase(path);
        timer->deleteLater();
        startDetached(kTag, executeStableRetry(path, trigger, attempt));
    });
    stableRetryTimers_[path] = timer;
    timer->start(settings_.stableRetryDelayMs);
}

void MonitorService::cancelStableRetry(const QString &path) {
    const auto found = stableRetryTimers_.find(path);
    if (found != stableRetryTimers_.end()) {
        // deleteLater() acts only back in the event loop; stopping first keeps the timer from
        // firing until then.
        found->second->stop();
        found->second->deleteLater();
        // path may be the key of this very entry, as in dispose(), so it must not be read after
        // the erase.
        stableRetryTimers_.erase(found);
    }
}

// Attempts 1, 2 and 3 each follow a delay, and a failed third gives up; with the first wait that
// makes four. A file gone by then is dropped without a further retry.
QCoro::Task<void> MonitorService::executeStableRetry(QString path, RuleTriggerType trigger, int attempt) {
    if (!QFileInfo::exists(path)) {
        co_return;
    }
    const QPointer<MonitorService> alive(this);
    const bool stable = co_await waitUntilStable(path);
    if (!alive) {
        co_return;
    }
    if (stable) {
        co_await processEvent(path, trigger);
    } else if (attempt >= kMaxStableRetryAttempts) {
        debugLine(QStringLiteral("文件持续不稳定，放弃处理: ") + path);
    } else {
        debugLine(QStringLiteral("文件仍未稳定，重试 (%1/%2): %3")
                      .arg(attempt)
                      .arg(kMaxStableRetryAttempts)
                      .arg(path));
        scheduleStableRetry(path, trigger, attempt + 1);
    }
}

} // namespace quillmarsh
