/*
 * Supplies the starting values for decoding a stored audit. The preset texts are cleared, so a
 * missing column cannot pass for a real status or an empty JSON list.
 */
#include "data/models/task_audit.h"

namespace quillmarsh {

TaskAudit TaskAudit::readBackDefaults() {
    TaskAudit audit;
    audit.operatorType.clear();
    audit.planSnapshotJson.clear();
    audit.confirmReasonsJson.clear();
    audit.status.clear();
    audit.operationLogIdsJson.clear();
    audit.executedStepCount = kMissingInteger;
    audit.rollbackSummary.clear();
    audit.rollbackStatus.clear();
    audit.rollbackResultJson.clear();
    audit.createdAt = DateTime::epoch();
    return audit;
}

} // namespace quillmarsh
