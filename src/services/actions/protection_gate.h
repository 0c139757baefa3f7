#pragma once

#include "services/actions/file_utilities.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace quillmarsh {

class ScanMoveBatch;
class WatchdogService;

// The protection a step of the program answers to: the watchdog's check, its rules loaded when
// stale, and the stamp of the state its answers stand under (WatchdogService::stampInForce).
struct WatchdogProtection {
    ProtectionCheck allowed;
    ProtectionStampReader stamp;
};
// That of `watchdog`, which outlives every step given it.
WatchdogProtection protectionOf(WatchdogService &watchdog);

// Raises ActionError "Watchdog blocked: target path is system-protected - <path>" when the
// protection check refuses a path a step is about to write.
QCoro::Task<void> requireUnprotected(ProtectionCheck allowed, QString path);

// The batch checks each target through its destination folder's verdict, as the free name its
// rename needs (a taken one fails the rename), and makes each rename only while the protection
// rules and mounts stand as they did when its first move was judged: a rule written or switched
// on is in force for the renames not yet made from the moment it is answered, and each move left
// goes its own road and is checked again. The rules are loaded by whoever judged the batch's files.
void judgeByProtection(ScanMoveBatch &batch, WatchdogService &watchdog);

} // namespace quillmarsh
