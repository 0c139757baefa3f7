#include "services/actions/protection_gate.h"

#include "services/actions/action_error.h"
#include "services/actions/scan_move_batch.h"
#include "services/conditions/file_handle.h"
#include "services/protection/watchdog_service.h"

namespace quillmarsh {

QCoro::Task<bool> watchdogAllows(QString path) {
    WatchdogService &watchdog = WatchdogService::instance();
    co_await watchdog.ensureLoaded();
    co_return watchdog.check(path).allowed;
}

uint64_t watchdogStamp() {
    return WatchdogService::instance().stampInForce()->value();
}

QCoro::Task<void> requireUnprotected(ProtectionCheck allowed, QString path) {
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
