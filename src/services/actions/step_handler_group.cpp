/*
 * Supplies what a handler group inherits when it overrides nothing: a step that leaves the file at
 * its path, writes nothing and joins no scan batch. It also starts a step's log records and sends
 * failed ones to the request's callback.
 */
#include "services/actions/step_handler_group.h"

#include "services/actions/scan_move_batch.h"

namespace quillmarsh {

OperationLog StepRequest::record(ActionType type) const {
    OperationLog record = OperationLog::ofStep(rule, type, path);
    record.taskId = context.taskId();
    return record;
}

ActionResult StepHandlerGroup::project(const StepRequest &request) const {
    return ActionResult::done(request.path);
}

QCoro::Task<StepPlan> StepHandlerGroup::plan(StepRequest request) const {
    co_return StepPlan::stays(request.path);
}

std::unique_ptr<ScanMoveBatch> StepHandlerGroup::startScanBatch() {
    return nullptr;
}

QCoro::Task<std::optional<BatchedMove>> StepHandlerGroup::planBatched(StepRequest, ScanMoveBatch &) const {
    co_return std::nullopt;
}

// The record comes in by value, so the caller's copy keeps its success flag; a message already set
// stays when none is given.
void StepRequest::logFailed(OperationLog record, const QString &errorText,
                            const std::optional<QString> &message) const {
    record.success = false;
    record.errorMessage = errorText;
    if (message) {
        record.message = message;
    }
    log(record);
}

} // namespace quillmarsh
