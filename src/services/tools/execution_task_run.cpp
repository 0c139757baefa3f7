/*
 * Runs a rule as an execution task and keeps the task's audit in step with it: opened before the
 * engine starts, closed with the outcome afterwards. Closings collect in the ledger's list and
 * travel with the next opening or with an explicit close, so a caller that runs several tasks must
 * close the ledger after the last one. The overload that takes a store does this itself with a
 * ledger of its own.
 */
#include "services/tools/execution_task_run.h"

#include "core/error_text.h"
#include "services/tools/execution_task_audit.h"

#include <exception>
#include <utility>

namespace quillmarsh {

QCoro::Task<> TaskAuditLedger::open(TaskAudit &audit) {
    co_await store_.awaitedWrite([&] {
        _storeEnded(audits_, ended_);
        audits_.saveTaskAudit(audit);
    });
    // Reached only when the write went through; a throw leaves the closings noted for the next
    // attempt.
    ended_.clear();
}

TaskAuditLedger::_Ended TaskAuditLedger::_endOf(const TaskAudit &audit, QString status,
                                                std::optional<QString> errorMessage) {
    // The end time is taken here, when the task ends, because its closing may be stored much
    // later.
    return {audit.taskId, audit.uid.value_or(QString()), std::move(status), std::move(errorMessage),
            DateTime::now().toUtc()};
}

void TaskAuditLedger::ended(const TaskAudit &audit, QString status, std::optional<QString> errorMessage) {
    ended_.push_back(_endOf(audit, std::move(status), std::move(errorMessage)));
}

void TaskAuditLedger::closeInTransaction(const TaskAudit &audit, bool success, std::optional<QString> errorMessage) {
    _close(audits_, _endOf(audit, endedTaskStatus(success), std::move(errorMessage)));
}

void TaskAuditLedger::closeEnded() {
    if (!ended_.empty()) {
        store_.write([&] { _storeEnded(audits_, ended_); });
        ended_.clear();
    }
}

void TaskAuditLedger::closeEndedOrLater() {
    try {
        closeEnded();
    } catch (const std::exception &) {
        // The job may run after this ledger is gone, so it takes the closings along and builds its
        // own repository; only the store must still exist. The exchange empties the list, so a
        // later call doesn't store them a second time.
        store_.lateWrites().add([&store = store_, ended = std::exchange(ended_, {})] {
            ExecutionTaskRepository audits(store);
            store.write([&] { _storeEnded(audits, ended); });
        });
    }
}

void TaskAuditLedger::_storeEnded(ExecutionTaskRepository &audits, const std::vector<_Ended> &ended) {
    for (const _Ended &task : ended) {
        _close(audits, task);
    }
}

void TaskAuditLedger::_close(ExecutionTaskRepository &audits, const _Ended &task) {
    audits.closeTaskAudit(task.taskId, task.uid, task.status, task.errorMessage, task.completedAt);
}

ExecutionContext taskContext(const ExecuteRuleOptions &options, const TaskAudit &audit) {
    return options.executionContext.value_or(ExecutionContext::uiExecution(options.uid)).forTask(audit.taskId);
}

// The ledger, the engine and the audit are references that a suspended run goes on using, so they
// must outlive the returned task.
QCoro::Task<ProcessResult> runAsTask(TaskAuditLedger &ledger, RuleEngine &engine, const TaskAudit &audit,
                                     FileHandle file, Rule rule, ExecuteRuleOptions options) {
    // Opening needs an audit it may change, so it gets a copy; the closing uses the caller's.
    TaskAudit opened = audit;
    try {
        co_await ledger.open(opened);
    } catch (const std::exception &error) {
        // A run a move batch handed back has its audit stored already: it is closed as failed.
        ledger.ended(audit, endedTaskStatus(false), errorText(error));
        throw;
    }
    options.executionContext = taskContext(options, audit);
    ProcessResult run;
    std::exception_ptr failure;
    try {
        run = co_await engine.executeRuleOn(std::move(file), std::move(rule), std::move(options));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        ledger.ended(audit, endedTaskStatus(false), errorText(failure));
        std::rethrow_exception(failure);
    }
    // A run the loop guard stopped did nothing: its task is no completed one.
    const QString status =
        run.stoppedByLoopFuse ? QString::fromLatin1(kSkippedTaskStatus) : endedTaskStatus(run.success);
    ledger.ended(audit, status, run.resultMessage);
    co_return run;
}

QCoro::Task<ProcessResult> runAsTask(Store &store, RuleEngine &engine, const TaskAudit &audit, FileHandle file,
                                     Rule rule, ExecuteRuleOptions options) {
    TaskAuditLedger ledger(store);
    // The failure is held back so that a run that threw passes through the same closing as one
    // that answered, and is thrown again only after it.
    std::exception_ptr failure;
    ProcessResult run;
    try {
        run = co_await runAsTask(ledger, engine, audit, std::move(file), std::move(rule), std::move(options));
    } catch (...) {
        failure = std::current_exception();
    }
    // The run's answer stands whether or not the store takes its closing now.
    ledger.closeEndedOrLater();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return run;
}

} // namespace quillmarsh
