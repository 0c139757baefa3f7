#include "data/models/operation_log.h"

namespace quillmarsh {

OperationLog OperationLog::readBackDefaults() {
    OperationLog log;
    log.success = false;
    return log;
}

} // namespace quillmarsh
