/*
 * Supplies the starting values for decoding a stored pending task, clearing each default text that
 * a new task carries.
 */
#include "data/models/pending_execution_task.h"

namespace quillmarsh {

PendingExecutionTask PendingExecutionTask::readBackDefaults() {
    PendingExecutionTask task;
    task.requestedMode.clear();
    task.planSnapshotJson.clear();
    task.policySnapshotJson.clear();
    task.confirmReasonsJson.clear();
    task.status.clear();
    task.createdAt = DateTime::epoch();
    return task;
}

} // namespace quillmarsh
