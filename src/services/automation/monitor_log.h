#pragma once

#include "core/app_logger.h"

#include <QString>

namespace quillmarsh::monitor_log {

// The tag and the step lines of MonitorService, whose members are spread over three files.
inline const QString kTag = QStringLiteral("MonitorService");
inline const DebugLine debugLine(kTag);

} // namespace quillmarsh::monitor_log
