/*
 * Supplies the starting values for decoding a stored retry task.
 */
#include "data/models/retry_task.h"

namespace quillmarsh {

RetryTask RetryTask::readBackDefaults() {
    RetryTask task;
    task.retryCount = kMissingInteger;
    return task;
}

} // namespace quillmarsh
