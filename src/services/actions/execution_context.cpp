/*
 * Builds the settings of one run; the constructor leaves taskId_ empty, so a run names a task only
 * in the copy that forTask returns.
 */
#include "services/actions/execution_context.h"

#include <utility>

namespace quillmarsh {

ExecutionContext::ExecutionContext(bool isDryRun, McpExecutionConfirmations confirmations,
                                   std::optional<QString> uid)
    : isDryRun_(isDryRun), mcpConfirmations_(confirmations), uid_(std::move(uid)) {}

ExecutionContext ExecutionContext::dryRun() {
    return {true, McpExecutionConfirmations::none(), std::nullopt};
}

ExecutionContext ExecutionContext::uiExecution(std::optional<QString> uid) {
    return {false, McpExecutionConfirmations::all(), std::move(uid)};
}

ExecutionContext ExecutionContext::normal(McpExecutionConfirmations confirmations,
                                          std::optional<QString> uid) {
    return {false, confirmations, std::move(uid)};
}

// Sets the task on a copy, so the context it is called on stays unchanged and can be used again
// for another task.
ExecutionContext ExecutionContext::forTask(QString taskId) const {
    ExecutionContext context = *this;
    context.taskId_ = std::move(taskId);
    return context;
}

} // namespace quillmarsh
