#pragma once

#include "services/actions/file_utilities.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace quillmarsh {

// Raises ActionError "Watchdog blocked: target path is system-protected - <path>" when the
// protection check refuses a path a step is about to write.
QCoro::Task<void> requireUnprotected(ProtectionCheck allowed, QString path);

} // namespace quillmarsh
