#pragma once

// What the kill tests of the engine share: a rule that sorts every file of one folder into
// another, sorting as execution tasks and the check that every step is in its task, the
// protection check of the store, and the store opened in a given root.
#include "data/models/rule.h"
#include "data/repositories/execution_task_repository.h"
#include "data/services/database_service.h"
#include "services/engine/rule_engine.h"
#include "services/protection/watchdog_service.h"
#include "services/tools/execution_task_audit.h"
#include "services/tools/execution_task_run.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace quillmarsh::test {

inline QCoro::Task<bool> allowedBy(WatchdogService *watchdog, QString path) {
    co_await watchdog->ensureLoaded();
    co_return watchdog->check(path).allowed;
}

// The user's rule "sort" moving every file of source into destination.
inline Rule sortRule(const QString &source, const QString &destination, const QString &uid) {
    Rule rule;
    rule.uuid = QStringLiteral("sort");
    rule.name = QStringLiteral("sort");
    rule.uid = uid;
    rule.sourceDirs = {source};
    ActionItem move;
    move.type = ActionType::moveFile;
    move.destination = destination;
    rule.actions = {move};
    return rule;
}

// Sorts every file of the rule's first source folder as an execution task of its own, the way an
// agent's requests run: each audit is stored before its step, each step joins its audit. In a row
// (as a batch runs them), each task's closing waits for the next task's opening.
inline void sortAsTasks(RuleEngine &engine, Store &store, const Rule &rule, const QString &uid, bool inARow) {
    TaskAuditLedger ledger(store);
    for (const QString &name : QDir(rule.sourceDirs.value(0)).entryList(QDir::Files, QDir::Name)) {
        const QString path = rule.sourceDirs.value(0) + u'/' + name;
        const TaskAudit audit = buildExecutionTaskAudit(RequestedRun{uid,
                                                                     QStringLiteral("kill"),
                                                                     QStringLiteral("kill"),
                                                                     path,
                                                                     rule.uuid,
                                                                     {},
                                                                     {},
                                                                     DateTime::now().toUtc()});
        ExecuteRuleOptions options;
        options.uid = uid;
        if (inARow) {
            QCoro::waitFor(runAsTask(ledger, engine, audit, FileHandle(path), rule, options));
        } else {
            QCoro::waitFor(runAsTask(store, engine, audit, FileHandle(path), rule, options));
        }
    }
    ledger.closeEnded();
}

// How many records of the store no audit names, plus audits still "running" or counting other
// than they hold; 0 once every completed step is inside its task and the recovery pass ran.
inline int stepsOutsideTheirTask(Store &store) {
    ExecutionTaskRepository audits(store);
    QHash<QString, QSet<int64_t>> idsOfTask;
    int faults = 0;
    for (const TaskAudit &audit : store.taskAudits().select()) {
        const std::vector<int64_t> ids = audits.readOperationLogIds(audit);
        idsOfTask.insert(audit.taskId, QSet<int64_t>(ids.begin(), ids.end()));
        if (audit.status == QLatin1String(ExecutionTaskRepository::kRunning) ||
            audit.executedStepCount != static_cast<int64_t>(ids.size())) {
            ++faults;
            ADD_FAILURE() << "audit " << audit.taskId.toStdString() << " " << audit.status.toStdString()
                          << " counts " << audit.executedStepCount << " of " << ids.size();
        }
    }
    for (const OperationLog &record : store.operationLogs().select()) {
        if (!record.taskId || !idsOfTask.value(*record.taskId).contains(record.id)) {
            ++faults;
            ADD_FAILURE() << "step outside its task: " << record.sourcePath.toStdString();
        }
    }
    return faults;
}

// Opens the store in root + "/data", where parent and child both find it.
inline void openStoreIn(DatabaseService &db, const QString &root) {
    qputenv("LOCALAPPDATA", (root + QStringLiteral("/data")).toUtf8());
    db.init();
}

} // namespace quillmarsh::test
