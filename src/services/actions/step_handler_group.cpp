#include "services/actions/step_handler_group.h"

namespace quillmarsh {

OperationLog StepRequest::record(ActionType type) const {
    OperationLog log;
    log.ruleName = rule.name;
    log.ruleUuid = rule.uuid;
    log.actionType = type;
    log.sourcePath = path;
    log.success = true;
    return log;
}

} // namespace quillmarsh
