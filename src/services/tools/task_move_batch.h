#pragma once

#include "data/models/file_intent.h"
#include "data/models/operation_log.h"
#include "data/models/rule.h"
#include "data/models/task_audit.h"
#include "services/actions/execution_context.h"
#include "services/actions/scan_move_batch.h"
#include "services/conditions/file_handle.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace quillmarsh {

class ActionExecutor;
class WatchdogService;

// The runs of a batch request whose chain is one move on one volume, renamed together through the
// journal of a scan's move batch: each run's task audit is stored in the transaction that opens
// its move's intent and closed in the one that stores its record, so a run cut short anywhere
// leaves its step inside its task. A run whose rename the batch could not make is handed back
// with its audit open; its own road stores the audit again and decides again. The batch is judged
// by the protection check as a scan's is (judgeByProtection): each target through its folder's
// verdict, and each of its moves made only while the rules and mounts stand as they did when its
// runs were checked; every run not renamed by then is handed back and checked again on its own road.
class TaskMoveBatch {
public:
    // A run whose move is recorded, its task closed as completed.
    struct Recorded {
        int64_t item = 0;
        int64_t recordId = 0;
    };
    // What running the batch did to the runs gathered, by their item numbers.
    struct Outcome {
        std::vector<Recorded> recorded;
        std::vector<int64_t> handedBack;
        // Runs whose move was made and whose record, with their task's closing, the store refused
        // (finish): settled as soon as it takes a write (ScanMoveBatch::settleWhenWritable).
        std::vector<int64_t> unrecorded;
        // Why it refused them.
        std::exception_ptr unstored;
    };

    // None when the executor's moves keep no journal.
    static std::unique_ptr<TaskMoveBatch> start(ActionExecutor &executor, WatchdogService &watchdog);
    TaskMoveBatch(ActionExecutor &executor, WatchdogService &watchdog, std::unique_ptr<ScanMoveBatch> batch);
    TaskMoveBatch(const TaskMoveBatch &) = delete;
    TaskMoveBatch &operator=(const TaskMoveBatch &) = delete;

    // Whether the gathered runs must run before the run on this file joins (ScanMoveBatch::isDue).
    bool isDue(const QString &path) const;
    // The folder whose files join next (ScanMoveBatch::enterFolder), by the path of one of them.
    const platform::OpenedFolder *enterFolder(const QString &path);
    // Whether a run on this file is gathered or waits for its record: a later run on the same file
    // waits until the batch is finished, and then finds the file where that run left it.
    bool holds(const QString &path) const { return gathering_.contains(path) || renamed_.contains(path); }
    // Adds the item's run when its chain is a move the batch can make
    // (ActionExecutor::joinScanBatch; the caller has judged the rule's conditions and the
    // file's protection); false leaves the file, untouched, to the run's own road.
    QCoro::Task<bool> join(int64_t item, TaskAudit audit, FileHandle file, Rule rule, ExecutionContext context);
    // Runs the batch (ScanMoveBatch::run) under the protection rules as they stand now: the runs it
    // recorded, and those it handed back.
    QCoro::Task<Outcome> run();
    // Stores the records of the last renames with their tasks' closings; the runs whose records
    // the store refuses are unrecorded. Awaited before the batch goes, on every road.
    QCoro::Task<Outcome> finish();
    // Whether runs are gathered or renamed and not yet recorded.
    bool isEmpty() const { return gathering_.isEmpty() && renamed_.isEmpty(); }

private:
    struct _Run {
        int64_t item = 0;
        QString taskId;
    };

    // The companion of the batch's journal: the audits of the moves it opens, the closings of the
    // moves it records, as copies written on the journal's thread.
    BatchJournal::Alongside journalTasks(const QList<FileIntent> &opening, const QList<OperationLog> &settling) const;
    // The runs of the batch's answer, taken out of the maps.
    Outcome outcomeOf(const ScanMoveBatch::Run &run);
    // The run of that file, taken out of the map; none for a file the map does not hold.
    static std::optional<_Run> takeRun(QHash<QString, _Run> &runs, const QString &path);

    ActionExecutor &executor_;
    WatchdogService &watchdog_;
    // The audits of the runs gathered or renamed, by task id.
    QHash<QString, TaskAudit> audits_;
    // The runs by their files' paths: gathered, and renamed with their records still to store.
    QHash<QString, _Run> gathering_;
    QHash<QString, _Run> renamed_;
    std::unique_ptr<ScanMoveBatch> batch_;
};

} // namespace quillmarsh
