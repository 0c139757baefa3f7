#include "services/tools/execution_task_run.h"

#include "core/error_text.h"
#include "services/tools/execution_task_audit.h"

#include <exception>

namespace quillmarsh {

namespace {

// Stores the outcome over the audit as stored: the steps' ids are in it by now.
void closeAudit(ExecutionTaskRepository &audits, TaskAudit &audit, bool success,
                const std::optional<QString> &errorMessage) {
    if (std::optional<TaskAudit> stored = audits.getTaskAudit(audit.taskId, audit.uid.value_or(QString()))) {
        audit = std::move(*stored);
    }
    finishExecutionTaskAudit(audit, success, errorMessage, DateTime::now().toUtc());
    audits.saveTaskAudit(audit);
}

} // namespace

QCoro::Task<ProcessResult> runAsTask(ExecutionTaskRepository &audits, RuleEngine &engine, TaskAudit &audit,
                                     QString path, Rule rule, ExecuteRuleOptions options) {
    audits.saveTaskAudit(audit);
    options.executionContext =
        options.executionContext.value_or(ExecutionContext::uiExecution(options.uid)).forTask(audit.taskId);
    ProcessResult run;
    std::exception_ptr failure;
    try {
        run = co_await engine.executeRule(std::move(path), std::move(rule), std::move(options));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        closeAudit(audits, audit, false, errorText(failure));
        std::rethrow_exception(failure);
    }
    closeAudit(audits, audit, run.success, run.resultMessage);
    co_return run;
}

} // namespace quillmarsh
