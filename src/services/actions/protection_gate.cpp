/*
 * Puts the watchdog's verdict on a path into the forms callers take: an awaited answer, an
 * ActionError, or callbacks set on a move batch. The awaited answer loads the rules before
 * checking; the batch's callback cannot wait, so it checks against the rules already loaded.
 */
#include "services/actions/protection_gate.h"

#include "services/actions/action_error.h"
#include "services/actions/scan_move_batch.h"
#include "services/conditions/file_handle.h"
#include "services/protection/watchdog_service.h"

namespace quillmarsh {

namespace {

QCoro::Task<bool> allowedBy(WatchdogService &watchdog, QString path) {
    co_await watchdog.ensureLoaded();
    co_return watchdog.check(path).allowed;
}

} // namespace

QCoro::Task<bool> watchdogAllows(QString path) {
    return allowedBy(WatchdogService::instance(), std::move(path));
}

WatchdogProtection protectionOf(WatchdogService &watchdog) {
    // Not a coroutine itself: the frame of allowedBy holds the path and the reference, so a
    // suspended check outlives this closure safely.
    return {[&watchdog](QString path) { return allowedBy(watchdog, std::move(path)); },
            [stamp = watchdog.stampInForce()] { return stamp->value(); }};
}

QCoro::Task<void> requireUnprotected(ProtectionCheck allowed, QString path) {
    // The path is not moved from here, because the refusal message still needs it.
    const bool mayWrite = co_await allowed(path);
    if (!mayWrite) {
        throw ActionError(QStringLiteral("Watchdog blocked: target path is system-protected - ") + path);
    }
}

void judgeByProtection(ScanMoveBatch &batch, WatchdogService &watchdog) {
    batch.checkTargetsWith([&watchdog](const QString &target, const platform::OpenedFolder &folder) {
        return watchdog.check(FileHandle(target), folder, platform::PathEntry::Kind::missing).allowed;
    });
    batch.stampJudgementsWith([&watchdog] { return watchdog.generation(); }, watchdog.stampInForce());
}

} // namespace quillmarsh
