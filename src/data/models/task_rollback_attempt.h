#pragma once

#include "data/models/record_identity.h"
#include "platform/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmarsh {

// One task-level rollback request, with its status and full result.
struct TaskRollbackAttempt {
    int64_t id = kAutoAssignId;
    QString rollbackAttemptId;
    std::optional<QString> uid;
    QString taskId;
    QString requestId;
    QString operatorType = QStringLiteral("agent");
    QString triggerReason;
    QString status = QStringLiteral("rolling_back");
    QString resultJson = QStringLiteral("{}");
    DateTime startedAt = DateTime::now();
    std::optional<DateTime> completedAt;

    // Defaults for fields a stored record lacks: texts empty, `startedAt` the epoch.
    static TaskRollbackAttempt readBackDefaults();

    friend bool operator==(const TaskRollbackAttempt &, const TaskRollbackAttempt &) = default;
};

} // namespace quillmarsh
