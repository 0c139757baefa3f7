#include "services/tools/task_move_batch.h"

#include "services/actions/action_executor.h"
#include "services/actions/protection_gate.h"
#include "services/protection/watchdog_service.h"
#include "services/tools/execution_task_run.h"

#include <utility>

namespace quillmarsh {

std::unique_ptr<TaskMoveBatch> TaskMoveBatch::start(ActionExecutor &executor, WatchdogService &watchdog) {
    std::unique_ptr<ScanMoveBatch> batch = executor.startScanBatch();
    if (!batch) {
        return nullptr;
    }
    return std::make_unique<TaskMoveBatch>(executor, watchdog, std::move(batch));
}

TaskMoveBatch::TaskMoveBatch(ActionExecutor &executor, WatchdogService &watchdog,
                             std::unique_ptr<ScanMoveBatch> batch)
    : executor_(executor), watchdog_(watchdog), batch_(std::move(batch)) {
    judgeByProtection(*batch_, watchdog_);
    batch_->setCompanion([this](const QList<FileIntent> &opening, const QList<OperationLog> &settling) {
        return journalTasks(opening, settling);
    });
}

bool TaskMoveBatch::isDue(const QString &path) const {
    return batch_->isDue(QStringView(path).left(path.lastIndexOf(u'/')));
}

const platform::OpenedFolder *TaskMoveBatch::enterFolder(const QString &path) {
    return batch_->enterFolder(QStringView(path).left(path.lastIndexOf(u'/')));
}

QCoro::Task<bool> TaskMoveBatch::join(int64_t item, TaskAudit audit, FileHandle file, Rule rule,
                                      ExecutionContext context) {
    // The batch renames through the file's folder, opened once while its files keep coming.
    enterFolder(file.path());
    const bool joined = co_await executor_.joinScanBatch(*batch_, file, rule, context);
    if (joined) {
        gathering_.insert(file.path(), _Run{item, audit.taskId});
        audits_.insert(audit.taskId, std::move(audit));
    }
    co_return joined;
}

BatchJournal::Alongside TaskMoveBatch::journalTasks(const QList<FileIntent> &opening,
                                                    const QList<OperationLog> &settling) const {
    std::vector<TaskAudit> opened;
    for (const FileIntent &intent : opening) {
        if (const auto audit = audits_.constFind(intent.taskId.value_or(QString())); audit != audits_.cend()) {
            opened.push_back(*audit);
        }
    }
    std::vector<TaskAudit> closed;
    for (const OperationLog &record : settling) {
        if (const auto audit = audits_.constFind(record.taskId.value_or(QString())); audit != audits_.cend()) {
            closed.push_back(*audit);
        }
    }
    return [opened = std::move(opened), closed = std::move(closed)](Store &store) mutable {
        TaskAuditLedger ledger(store);
        for (TaskAudit &audit : opened) {
            ledger.openInTransaction(audit);
        }
        // Each record is in its audit by now: the store added it as it stored the record.
        for (const TaskAudit &audit : closed) {
            ledger.closeInTransaction(audit, true, std::nullopt);
        }
    };
}

QCoro::Task<TaskMoveBatch::Outcome> TaskMoveBatch::run() {
    // A protection rule written since the runs were checked is in force before any is renamed.
    co_await watchdog_.ensureLoaded();
    const ScanMoveBatch::Run run = co_await batch_->run();
    Outcome outcome = outcomeOf(run);
    // The others are being renamed; their records go with the first journal after that.
    renamed_.insert(gathering_);
    gathering_.clear();
    co_return outcome;
}

QCoro::Task<TaskMoveBatch::Outcome> TaskMoveBatch::finish() {
    const ScanMoveBatch::Run run = co_await batch_->finish();
    Outcome outcome = outcomeOf(run);
    if (run.unstored) {
        // Every run still waiting for its record was renamed.
        for (const _Run &renamed : std::as_const(renamed_)) {
            audits_.remove(renamed.taskId);
            outcome.unrecorded.push_back(renamed.item);
        }
        renamed_.clear();
        outcome.unstored = run.unstored;
    }
    co_return outcome;
}

TaskMoveBatch::Outcome TaskMoveBatch::outcomeOf(const ScanMoveBatch::Run &run) {
    Outcome outcome;
    for (const ScanMoveBatch::Settled &move : run.settled) {
        if (const std::optional<_Run> recorded = takeRun(renamed_, move.sourcePath)) {
            audits_.remove(recorded->taskId);
            outcome.recorded.push_back({recorded->item, move.recordId});
        }
    }
    // A rename of a batch before that failed, or a move of this batch; a file is in one of the
    // two at most (holds).
    for (const QString &path : run.handedBack) {
        std::optional<_Run> handedBack = takeRun(renamed_, path);
        if (!handedBack) {
            handedBack = takeRun(gathering_, path);
        }
        if (handedBack) {
            audits_.remove(handedBack->taskId);
            outcome.handedBack.push_back(handedBack->item);
        }
    }
    return outcome;
}

std::optional<TaskMoveBatch::_Run> TaskMoveBatch::takeRun(QHash<QString, _Run> &runs, const QString &path) {
    const auto found = runs.find(path);
    if (found == runs.end()) {
        return std::nullopt;
    }
    _Run run = *found;
    runs.erase(found);
    return run;
}

} // namespace quillmarsh
