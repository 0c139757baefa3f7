#pragma once

#include "data/models/record_identity.h"
#include "platform/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmarsh {

// The audit of one execution task requested through the tool layer, with its rollback state.
struct TaskAudit {
    int64_t id = kAutoAssignId;
    QString taskId;
    std::optional<QString> uid;
    QString pendingTaskId;
    QString requestId;
    QString workspaceId;
    QString entryPath;
    std::optional<QString> ruleUuid;
    QString operatorType = QStringLiteral("agent");
    QString planSnapshotJson = QStringLiteral("{}");
    QString planHash;
    QString confirmReasonsJson = QStringLiteral("[]");
    QString status = QStringLiteral("confirmed");
    // JSON array of operation log ids in execution order; read with readIntList.
    QString operationLogIdsJson = QStringLiteral("[]");
    int64_t executedStepCount = 0;
    std::optional<QString> latestErrorMessage;
    bool rollbackSupported = false;
    QString rollbackSummary = QStringLiteral("none");
    QString rollbackStatus = QStringLiteral("not_started");
    QString rollbackResultJson = QStringLiteral("{}");
    DateTime createdAt = DateTime::now();
    std::optional<DateTime> startedAt;
    std::optional<DateTime> completedAt;
    std::optional<DateTime> latestOperationAt;

    // Defaults for fields a stored record lacks: texts empty (not "confirmed" etc.), integers
    // smallest, flags false, `createdAt` the epoch.
    static TaskAudit readBackDefaults();

    friend bool operator==(const TaskAudit &, const TaskAudit &) = default;
};

} // namespace quillmarsh
