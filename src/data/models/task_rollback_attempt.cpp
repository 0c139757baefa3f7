/*
 * Supplies the starting values for decoding a stored rollback attempt, without a new attempt's
 * texts and start time.
 */
#include "data/models/task_rollback_attempt.h"

namespace quillmarsh {

TaskRollbackAttempt TaskRollbackAttempt::readBackDefaults() {
    TaskRollbackAttempt attempt;
    attempt.operatorType.clear();
    attempt.status.clear();
    attempt.resultJson.clear();
    attempt.startedAt = DateTime::epoch();
    return attempt;
}

} // namespace quillmarsh
