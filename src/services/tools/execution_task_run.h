#pragma once

#include "data/models/rule.h"
#include "data/models/task_audit.h"
#include "data/repositories/execution_task_repository.h"
#include "services/engine/rule_engine.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace quillmarsh {

// Runs the rule on the file as the execution task of the audit (buildExecutionTaskAudit): the
// audit is stored before the first step, the store adds each step's record to it in the
// transaction that stores the record, and the run's end closes it (a run cut short is closed by
// the recovery pass). The audit is written back as stored last.
QCoro::Task<ProcessResult> runAsTask(ExecutionTaskRepository &audits, RuleEngine &engine, TaskAudit &audit,
                                     QString path, Rule rule, ExecuteRuleOptions options);

} // namespace quillmarsh
