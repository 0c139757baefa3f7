#pragma once

#include "data/models/rule.h"
#include "data/models/task_audit.h"
#include "data/repositories/execution_task_repository.h"
#include "platform/date_time.h"
#include "services/engine/rule_engine.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace quillmarsh {

// The task audits of execution tasks run one after another. Each audit is stored before its
// task's first step; the closing of a task that ended waits for the next task's opening (or for
// closeEnded), so that tasks run in a row pay one transaction each for their audits. A task whose
// closing was still waiting when the process died is closed by the recovery pass, its steps in it.
class TaskAuditLedger {
public:
    explicit TaskAuditLedger(Store &store) : store_(store), audits_(store) {}
    TaskAuditLedger(const TaskAuditLedger &) = delete;
    TaskAuditLedger &operator=(const TaskAuditLedger &) = delete;

    // Stores the audit, together with the closing of the tasks that ended before it; a busy store
    // is awaited (Store::awaitedWrite).
    QCoro::Task<> open(TaskAudit &audit);
    // Notes how the task ended (its status: endedTaskStatus, or kSkippedTaskStatus); stored with
    // the next opening or by closeEnded.
    void ended(const TaskAudit &audit, QString status, std::optional<QString> errorMessage);
    // Stores the closing of every task that ended; the closings stay noted when the store refuses
    // them.
    void closeEnded();
    // The same; closings the store refuses now are stored as soon as it takes them
    // (Store::lateWrites).
    void closeEndedOrLater();
    // The same two inside a transaction of the caller's, for a task whose first step and whose
    // end are journalled there (its audit opened with its step's intent, closed with its record).
    void openInTransaction(TaskAudit &audit) { audits_.saveTaskAudit(audit); }
    void closeInTransaction(const TaskAudit &audit, bool success, std::optional<QString> errorMessage);

private:
    struct _Ended {
        QString taskId;
        QString uid;
        QString status;
        std::optional<QString> errorMessage;
        DateTime completedAt;
    };

    static _Ended _endOf(const TaskAudit &audit, QString status, std::optional<QString> errorMessage);
    // Inside a transaction: each ended task's outcome over its audit as stored (its steps' ids
    // are in it by now).
    static void _storeEnded(ExecutionTaskRepository &audits, const std::vector<_Ended> &ended);
    static void _close(ExecutionTaskRepository &audits, const _Ended &task);

    Store &store_;
    ExecutionTaskRepository audits_;
    std::vector<_Ended> ended_;
};

// The context of a run as a step of the audit's task: the options' context (a user's run for
// their uid when they give none), every record it writes naming the task.
ExecutionContext taskContext(const ExecuteRuleOptions &options, const TaskAudit &audit);

// Runs the rule on the file as the execution task of the audit (buildExecutionTaskAudit): the
// ledger stores the audit before the first step, the store adds each step's record to it in the
// transaction that stores the record, and the run's end is handed to the ledger to close it (a run
// cut short is closed by the recovery pass). An audit stored already, with no step in it yet (a
// run a move batch handed back), is stored again.
QCoro::Task<ProcessResult> runAsTask(TaskAuditLedger &ledger, RuleEngine &engine, const TaskAudit &audit,
                                     FileHandle file, Rule rule, ExecuteRuleOptions options);

// One task on its own: its audit is closed as soon as the run ends, or as soon as the store
// takes the closing; the run's own answer is given either way.
QCoro::Task<ProcessResult> runAsTask(Store &store, RuleEngine &engine, const TaskAudit &audit, FileHandle file,
                                     Rule rule, ExecuteRuleOptions options);

} // namespace quillmarsh
