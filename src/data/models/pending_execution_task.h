#pragma once

#include "data/models/record_identity.h"
#include "platform/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmarsh {

// An execution task that has been prepared but not yet confirmed.
struct PendingExecutionTask {
    int64_t id = kAutoAssignId;
    QString pendingTaskId;
    std::optional<QString> uid;
    QString requestId;
    QString workspaceId;
    QString entryPath;
    std::optional<QString> ruleUuid;
    QString requestedMode = QStringLiteral("safe_organize");
    QString planSnapshotJson = QStringLiteral("{}");
    QString planHash;
    QString policySnapshotJson = QStringLiteral("{}");
    QString confirmReasonsJson = QStringLiteral("[]");
    QString status = QStringLiteral("prepared");
    DateTime createdAt = DateTime::now();
    std::optional<DateTime> expiresAt;
    std::optional<DateTime> confirmedAt;
    std::optional<DateTime> cancelledAt;
    std::optional<QString> generatedTaskId;

    // Defaults for fields a stored record lacks: texts empty, `createdAt` the epoch.
    static PendingExecutionTask readBackDefaults();

    friend bool operator==(const PendingExecutionTask &, const PendingExecutionTask &) = default;
};

} // namespace quillmarsh
