#pragma once

#include "data/models/operation_log.h"
#include "data/models/task_audit.h"
#include "data/repositories/log_repository.h"
#include "data/repositories/execution_task_repository.h"
#include "services/tool_models/tool_records.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace quillmarsh {

class ActionExecutor;
class RuleEngine;

// What a rollback request got.
struct TaskRollbackOutcome {
    // The rollback result (McpTaskRollbackResult's JSON).
    ToolJson result;
    // The task had been rolled back fully before: the stored result, nothing done or stored.
    bool alreadyRolledBack = false;
};

// Task audits of the current user and the task-level rollback: the logged file operations of
// one execution task are undone last first, each at most once, with every attempt recorded.
// A restored file is left alone by the engine's real-time road for a while, as after the run
// log's undo, so that the rule does not take it away again.
class ExecutionTaskService {
public:
    ExecutionTaskService(Store &store, ActionExecutor &executor, RuleEngine &engine);
    ExecutionTaskService(const ExecutionTaskService &) = delete;
    ExecutionTaskService &operator=(const ExecutionTaskService &) = delete;
    // The program's instance over the open database, the shared executor and the engine.
    static ExecutionTaskService &instance();

    // The current user's audit with that task id.
    std::optional<TaskAudit> getTaskAudit(const QString &taskId);
    // The same, or 404 "Err_TaskNotFound".
    TaskAudit requireTaskAudit(const QString &taskId);
    ToolJson serializeTaskAudit(const TaskAudit &audit) const;
    // Raises 404 for an unknown task and 409 "Err_TaskBusy" while a rollback of it is running.
    QCoro::Task<TaskRollbackOutcome> rollbackTask(QString requestId, QString taskId);

    // Exact ActionType names; anything else reads as intercept.
    static ActionType _parseActionType(const QString &name);

private:
    QCoro::Task<TaskRollbackOutcome> _rollBack(QString requestId, TaskAudit audit);
    QCoro::Task<McpRollbackStepResult> _rollbackStep(OperationLog log, int64_t index, int64_t total);
    static McpRollbackStepResult _stepResult(const OperationLog &log, int64_t index);
    void _recordStepLog(const OperationLog &undoneLog, bool success, const QString &undoMessage,
                        int64_t index, int64_t total);
    void _recordStartLog(const QString &taskId);

    Store &store_;
    ExecutionTaskRepository audits_;
    LogRepository logs_;
    ActionExecutor &executor_;
    RuleEngine &engine_;
    // Tasks whose rollback is running in this process.
    QSet<QString> runningRollbacks_;
};

} // namespace quillmarsh
