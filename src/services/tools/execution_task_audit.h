#pragma once

#include "data/models/task_audit.h"
#include "platform/date_time.h"
#include "services/tool_models/tool_records.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmarsh {

// One execution request that reached the rule engine, as its task audit records it.
struct ExecutedRun {
    QString uid;
    QString requestId;
    QString workspaceId;
    QString entryPath;
    QString ruleUuid;
    // The judged steps and the verdict the run was allowed under.
    std::vector<McpActionPreviewStep> steps;
    McpPolicyEvaluation evaluation;
    bool success = false;
    std::optional<QString> errorMessage;
    // The run-log records the run stored, in the order it wrote them.
    std::vector<int64_t> operationLogIds;
    DateTime startedAt;
    DateTime completedAt;
};

// The audit of a run, so that it can be shown and rolled back as one task: a new task id
// ("task_" and 32 hex digits), the judged steps as plan snapshot with their SHA-256 as plan hash,
// the policy's confirmation matches as confirm reasons, the run's log ids, status "completed" or
// "failed", and rollback supported when a step can be undone.
TaskAudit buildExecutionTaskAudit(const ExecutedRun &run);

} // namespace quillmarsh
