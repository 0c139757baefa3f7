#pragma once

#include "core/json_text.h"
#include "data/models/task_audit.h"
#include "platform/date_time.h"
#include "services/tool_models/tool_records.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmarsh {

// One execution request about to reach the rule engine, as its task audit records it.
struct RequestedRun {
    QString uid;
    QString requestId;
    QString workspaceId;
    QString entryPath;
    QString ruleUuid;
    // The judged steps and the verdict the run is allowed under.
    std::vector<McpActionPreviewStep> steps;
    McpPolicyEvaluation evaluation;
    DateTime startedAt;
};

// The audit of a run, stored before its first step so that the run can be shown and rolled back
// as one task: a new task id ("task_" and 32 hex digits), the judged steps as plan snapshot with
// their SHA-256 as plan hash, the policy's confirmation matches as confirm reasons, no log ids yet,
// status "running", and rollback supported when a step can be undone.
TaskAudit buildExecutionTaskAudit(const RequestedRun &run);
// The same with the run's steps already written (writtenSteps), as an answer holds them too.
TaskAudit buildExecutionTaskAudit(const RequestedRun &run, const JsonText &writtenSteps);
// The steps as the plan snapshot and the answers hold them.
JsonText writtenSteps(const std::vector<McpActionPreviewStep> &steps);

// The status of a run's audit once the run ended: "completed" or "failed".
QString endedTaskStatus(bool success);
// The status of a run's audit when the loop guard stopped it before its first step: nothing ran.
inline constexpr const char *kSkippedTaskStatus = "skipped";

} // namespace quillmarsh
