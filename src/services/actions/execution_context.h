#pragma once

#include "services/actions/mcp_execution_confirmations.h"

#include <QString>

#include <optional>

namespace quillmarsh {

// How one chain runs. Built only through the three named constructors.
class ExecutionContext {
public:
    // Previews: nothing is changed, nothing is granted.
    static ExecutionContext dryRun();
    // Runs the user started or configured in the interface: every confirmation granted.
    static ExecutionContext uiExecution(std::optional<QString> uid);
    // Runs an agent requested through the tool layer, with the confirmations it granted.
    static ExecutionContext normal(McpExecutionConfirmations confirmations, std::optional<QString> uid);

    bool isDryRun() const { return isDryRun_; }
    const McpExecutionConfirmations &mcpConfirmations() const { return mcpConfirmations_; }
    const std::optional<QString> &uid() const { return uid_; }
    // The execution task the run belongs to: every record of its steps names it, and the store
    // adds each record's id to the task's audit as it stores the record.
    const std::optional<QString> &taskId() const { return taskId_; }
    // The same run as a step of the task.
    ExecutionContext forTask(QString taskId) const;

private:
    ExecutionContext(bool isDryRun, McpExecutionConfirmations confirmations, std::optional<QString> uid);

    bool isDryRun_;
    McpExecutionConfirmations mcpConfirmations_;
    std::optional<QString> uid_;
    std::optional<QString> taskId_;
};

} // namespace quillmarsh
