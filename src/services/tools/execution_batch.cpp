// Batch execution: the items run one after another and are answered in their order. A run whose
// chain is one move on one volume joins a batch of moves that share their journal commits, its
// task audit stored and closed in those commits; it is answered once its record is stored, and
// the items after it hold back their progress until then, so that the events and the answer keep
// the items' order.
#include "core/loop_turns.h"
#include "core/user_context.h"
#include "data/services/database_service.h"
#include "data/services/store/database_error.h"
#include "platform/folder_names.h"
#include "services/engine/runs_under_way.h"
#include "services/protection/watchdog_service.h"
#include "services/tool_models/mcp_tool_exception.h"
#include "services/tools/batch_answer_text.h"
#include "services/tools/event_hub.h"
#include "services/tools/execution_task_run.h"
#include "services/tools/planned_run.h"
#include "services/tools/task_move_batch.h"
#include "services/tools/tool_json_text.h"
#include "services/tools/tool_service.h"

#include <QSet>

#include <deque>
#include <exception>
#include <memory>

namespace quillmarsh {

namespace {

using tool_text::isTrue;
using tool_text::text;

const QString kExecuteBatch = QStringLiteral("actions.execute_batch");

std::optional<QString> optionalText(const ToolJson &item, const char *key) {
    const auto found = item.find(key);
    if (found == item.end() || !found->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(found->get<std::string>());
}

// A batch grants no confirmation: an item refused for a missing one says how such a step runs.
ToolJson batchItemError(ToolJson error) {
    if (error.value("code", std::string()) == "Err_PolicyDenied") {
        error["message"] = error.value("message", std::string()) +
                           " A batch grants no confirmation: such a step runs only one file at a time, with --path "
                           "and --confirm.";
    }
    return error;
}

// The text of a failure, naming a store that found its disk full.
QString failureText(const std::exception_ptr &failure) {
    return isStoreDiskFull(failure) ? ToolService::_storeDiskFullText(errorText(failure)) : errorText(failure);
}

QString batchStatus(const ToolJson &answer) {
    if (!isTrue(answer, "success")) {
        return QStringLiteral("error");
    }
    return isTrue(answer, "executed") ? QStringLiteral("success") : QStringLiteral("skipped");
}

// "Processed <done>/<total> items", put together without a format string: every item's event
// says it.
QString processedText(int64_t done, int64_t total) {
    return QStringLiteral("Processed ") + QString::number(done) + u'/' + QString::number(total) +
           QStringLiteral(" items");
}

// The answer of a run whose move a batch made and recorded.
ProcessResult recordedMove(const Rule &rule, int64_t recordId) {
    ProcessResult run;
    run.success = true;
    run.matchedRule = rule;
    run.conditionsMatched = true;
    run.operationLogIds = {recordId};
    return run;
}

} // namespace

struct ToolService::_BatchItem {
    QString filePath;
    std::optional<QString> requestId;
    std::optional<QString> ruleUuid;
    McpExecutionConfirmations confirmations;
    // A regular file the batch's own listing just found.
    bool listed = false;

    static _BatchItem of(const ToolJson &item) {
        return {optionalText(item, "file_path").value_or(QString()), optionalText(item, "request_id"),
                optionalText(item, "rule_uuid"),
                McpExecutionConfirmations::fromJson(item.value("confirmations", ToolJson(nullptr))), false};
    }
};

class ToolService::_BatchRun {
public:
    _BatchRun(ToolService &tools, QString batchId, int64_t total)
        : tools_(tools), batchId_(std::move(batchId)), total_(total), ledger_(tools.parts_.database.store()),
          moves_(TaskMoveBatch::start(tools.parts_.executor, tools.parts_.watchdog)) {}

    QCoro::Task<void> runItem(int64_t index, _BatchItem item);
    // Asked to stop (a sign-out that removes the user's data): no further item is run; the moves
    // gathered still run and are recorded by finish.
    bool stopped() const { return stopped_; }
    // Runs the moves still gathered, closes every task and publishes what is left.
    QCoro::Task<void> finish();
    JsonText answer() &&;

private:
    // An item from its start to its progress event; `planned` while its move waits in the batch.
    struct _Item {
        McpBatchProgressItem progress;
        // Held apart: most items never plan a move, and an item of the batch's queue stays small.
        std::unique_ptr<_PlannedRun> planned;
    };

    _Item &itemAt(int64_t index) { return waiting_[static_cast<size_t>(index - firstWaiting_)]; }
    // The folder of the item's file, opened for the batch (TaskMoveBatch::enterFolder) once the
    // moves that must run first have run: its files are checked through its verdict and renamed
    // through it. Null without a batch or when the folder cannot be opened.
    QCoro::Task<const platform::OpenedFolder *> enterFolderOf(const QString &path);
    // The files of one opened folder are checked against the same protection rules: they are
    // loaded as the batch enters the folder, and again before its moves are made
    // (TaskMoveBatch::run). False without an opened folder: the item's check loads them itself.
    QCoro::Task<bool> loadProtectionFor(const platform::OpenedFolder *folder, const QString &path);
    // Joins the run to the move batch.
    QCoro::Task<bool> joinMoves(int64_t index, const _PlannedRun &planned);
    QCoro::Task<void> runMoves();
    // Runs the moves gathered and waits until every move of the batch is answered.
    QCoro::Task<void> finishMoves();
    QCoro::Task<void> settle(TaskMoveBatch::Outcome outcome);
    // The run on its own road, as a task of its own.
    QCoro::Task<void> runOnItsOwn(_Item &item, const _PlannedRun &planned);
    static void answerWith(_Item &item, ToolJson result);
    static void failWith(_Item &item, std::exception_ptr failure);
    static void failWith(_Item &item, ToolJson error);
    // A run whose move was made and whose record the store refused, for that reason.
    static void answerUnrecorded(_Item &item, const std::exception_ptr &unstored);
    // Publishes the progress of the answered items at the front, in order.
    void publishAnswered();

    ToolService &tools_;
    const QString batchId_;
    const int64_t total_;
    TaskAuditLedger ledger_;
    std::unique_ptr<TaskMoveBatch> moves_;
    // Each folder's names are read once for the whole batch, for the office lock-file look-ups,
    // as a full scan reads them.
    const std::shared_ptr<platform::FolderNames> folderNames_ = std::make_shared<platform::FolderNames>();
    // The folder whose files are being checked against the protection rules loaded for it.
    QString protectedFolder_;
    // The listed files met so far.
    QSet<QString> metListed_;
    // The items from the first one not yet published on.
    std::deque<_Item> waiting_;
    int64_t firstWaiting_ = 0;
    BatchAnswerText answer_{batchId_, total_};
    LoopTurns loopTurns_;
    bool stopped_ = false;
    // Last: the batch is under way until everything above is done with.
    const RunsUnderWay::Entry underWay_{tools_.parts_.engine.runsUnderWay(), [this] { stopped_ = true; }};
};

QCoro::Task<void> ToolService::_BatchRun::runItem(int64_t index, _BatchItem item) {
    waiting_.emplace_back();
    _Item &entry = waiting_.back();
    McpBatchProgressItem &progress = entry.progress;
    progress.index = index;
    progress.total = total_;
    progress.filePath = std::move(item.filePath);
    progress.itemRequestId = item.requestId.value_or(batchId_ + u':' + QString::number(index + 1));
    progress.ruleUuid = std::move(item.ruleUuid);
    const McpExecutionConfirmations &confirmations = item.confirmations;
    std::exception_ptr failure;
    _PreparedRun prepared;
    try {
        const QString path = _normalizePath(progress.filePath);
        // A listing is trusted once: a file met again may have been moved by the run before it.
        const bool listed = item.listed && !metListed_.contains(path);
        if (listed) {
            metListed_.insert(path);
        }
        const FileHandle file = listed ? FileHandle::listed(path, folderNames_) : FileHandle(path, folderNames_);
        const platform::OpenedFolder *folder = co_await enterFolderOf(file.path());
        const QList<Rule> userRules = tools_._userRules();
        const bool protectionLoaded = co_await loadProtectionFor(folder, file.path());
        const McpWorkspaceDefinition workspace =
            co_await tools_._ensureWorkspaceForPath(file, userRules, folder, protectionLoaded);
        // Most items are decided at once: their rule's conditions read only the name.
        std::optional<_RuleChoice> choice = tools_._chooseRuleNow(file, progress.ruleUuid, userRules);
        if (!choice) {
            choice = co_await tools_._chooseRule(file, progress.ruleUuid, userRules);
        }
        if (choice->rule) {
            prepared = co_await tools_._prepareRun(confirmations, file, workspace, progress.itemRequestId,
                                                   std::move(*choice->rule));
        } else {
            prepared = tools_._preparedWithoutRule(std::move(*choice), path, progress.itemRequestId, workspace.id);
        }
        // A listed file whose status the rule read is known to be gone only now.
        if (listed && !file.exists()) {
            throw _fileDoesNotExist(path);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        failWith(entry, failure);
    } else if (prepared.refusal) {
        failWith(entry, _serializeError(*prepared.refusal));
    } else if (prepared.answer) {
        answerWith(entry, std::move(*prepared.answer));
    } else {
        const bool joined = co_await joinMoves(index, *prepared.run);
        if (joined) {
            entry.planned = std::make_unique<_PlannedRun>(std::move(*prepared.run));
        } else {
            co_await runOnItsOwn(entry, *prepared.run);
        }
    }
    publishAnswered();
    // Most items are decided without waiting for anything: a long run of them would hold the
    // window's thread for the whole run.
    if (loopTurns_.due()) {
        co_await loopTurns_.turn();
    }
}

QCoro::Task<const platform::OpenedFolder *> ToolService::_BatchRun::enterFolderOf(const QString &path) {
    if (!moves_ || path.isEmpty()) {
        co_return nullptr;
    }
    if (moves_->holds(path)) {
        // The file is named again: this run starts where the earlier one left it.
        co_await finishMoves();
    }
    // The moves gathered in another folder, or due, run before this folder is entered.
    if (moves_->isDue(path)) {
        co_await runMoves();
    }
    co_return moves_->enterFolder(path);
}

QCoro::Task<bool> ToolService::_BatchRun::loadProtectionFor(const platform::OpenedFolder *folder,
                                                            const QString &path) {
    if (!folder) {
        protectedFolder_.clear();
        co_return false;
    }
    const QStringView parent = QStringView(path).left(path.lastIndexOf(u'/'));
    if (parent != protectedFolder_) {
        co_await tools_.parts_.watchdog.ensureLoaded();
        protectedFolder_ = parent.toString();
    }
    co_return true;
}

QCoro::Task<bool> ToolService::_BatchRun::joinMoves(int64_t index, const _PlannedRun &planned) {
    if (!moves_) {
        co_return false;
    }
    // Arguments of a co_awaited call are named, never temporaries: GCC 12 destroys a temporary
    // argument of a coroutine twice.
    const ExecutionContext context = taskContext(planned.options, planned.audit);
    bool joined = false;
    try {
        joined = co_await moves_->join(index, planned.audit, planned.file, planned.rule, context);
    } catch (...) {
        // What the batch could not plan, the run's own road plans again and answers for.
        joined = false;
    }
    co_return joined;
}

QCoro::Task<void> ToolService::_BatchRun::runMoves() {
    TaskMoveBatch::Outcome outcome = co_await moves_->run();
    co_await settle(std::move(outcome));
}

QCoro::Task<void> ToolService::_BatchRun::settle(TaskMoveBatch::Outcome outcome) {
    for (const TaskMoveBatch::Recorded &recorded : outcome.recorded) {
        _Item &item = itemAt(recorded.item);
        answerWith(item, tools_._answerRun(*item.planned, recordedMove(item.planned->rule, recorded.recordId),
                                           _AnswerParts::written));
        item.planned.reset();
    }
    for (const int64_t unrecorded : outcome.unrecorded) {
        _Item &item = itemAt(unrecorded);
        answerUnrecorded(item, outcome.unstored);
        item.planned.reset();
    }
    // A move the batch could not make runs on its own road, which reads the file again and
    // decides again.
    for (const int64_t handedBack : outcome.handedBack) {
        _Item &item = itemAt(handedBack);
        _PlannedRun planned = std::move(*item.planned);
        item.planned.reset();
        planned.file = FileHandle(planned.file.path(), folderNames_);
        co_await runOnItsOwn(item, planned);
    }
}

QCoro::Task<void> ToolService::_BatchRun::runOnItsOwn(_Item &item, const _PlannedRun &planned) {
    std::exception_ptr failure;
    try {
        const ProcessResult run = co_await runAsTask(ledger_, tools_.parts_.engine, planned.audit, planned.file,
                                                     planned.rule, planned.options);
        answerWith(item, tools_._answerRun(planned, run, _AnswerParts::written));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        failWith(item, failure);
    }
}

void ToolService::_BatchRun::answerWith(_Item &item, ToolJson result) {
    item.progress.status = batchStatus(result);
    item.progress.result = std::move(result);
}

void ToolService::_BatchRun::failWith(_Item &item, std::exception_ptr failure) {
    failWith(item, _serializeError(failure));
    if (isStoreDiskFull(failure)) {
        (*item.progress.error)["message"] = text(failureText(failure));
    }
}

void ToolService::_BatchRun::failWith(_Item &item, ToolJson error) {
    item.progress.status = QStringLiteral("error");
    item.progress.error = batchItemError(std::move(error));
}

void ToolService::_BatchRun::answerUnrecorded(_Item &item, const std::exception_ptr &unstored) {
    item.progress.status = QStringLiteral("error");
    item.progress.error = ToolJson{
        {"message", text(QStringLiteral("The file was moved, but the store could not take its record. ") +
                         failureText(unstored) +
                         QStringLiteral(" It is recorded, and its task closed, as soon as the store can be written "
                                        "again."))}};
}

void ToolService::_BatchRun::publishAnswered() {
    while (!waiting_.empty() && !waiting_.front().progress.status.isEmpty()) {
        McpBatchProgressItem progress = std::move(waiting_.front().progress);
        waiting_.pop_front();
        ++firstWaiting_;
        const int64_t done = progress.index + 1;
        const QString status = progress.status;
        // Written once, for the event and for the answer.
        const JsonText item(std::move(progress).toJson());
        tools_.parts_.events.publish(McpEvent(kExecuteBatch, QStringLiteral("request.progress"), _newUuid(),
                                              processedText(done, total_),
                                              batchId_, std::nullopt, double(done) / double(total_) * 100.0, item));
        answer_.add(item, status);
    }
}

QCoro::Task<void> ToolService::_BatchRun::finishMoves() {
    co_await runMoves();
    TaskMoveBatch::Outcome outcome = co_await moves_->finish();
    co_await settle(std::move(outcome));
}

QCoro::Task<void> ToolService::_BatchRun::finish() {
    if (moves_) {
        co_await finishMoves();
    }
    // Every task named in the answer is closed before the answer is given, or as soon as the
    // store takes the closing.
    ledger_.closeEndedOrLater();
    publishAnswered();
}

JsonText ToolService::_BatchRun::answer() && {
    return std::move(answer_).finish(_nowIso());
}

QCoro::Task<JsonText> ToolService::executeBatch(ToolJson items) {
    const QString batchId = _newUuid();
    _publishAccepted(kExecuteBatch, QStringLiteral("Batch execution request accepted"), batchId, std::nullopt);
    const int64_t total = items.is_array() ? static_cast<int64_t>(items.size()) : 0;
    _BatchRun batch(*this, batchId, total);
    for (int64_t i = 0; i < total && !batch.stopped(); ++i) {
        const ToolJson &item = items[static_cast<size_t>(i)];
        if (!item.is_object()) {
            // The items before it are run and answered first, as they would have been one by one.
            co_await batch.finish();
            const McpToolException refusal(400, QStringLiteral("INVALID_PARAMETER"),
                                           QStringLiteral("Batch item %1 is not an object").arg(i));
            _publishFailed(kExecuteBatch, _serializeError(std::make_exception_ptr(refusal)),
                           QStringLiteral("Batch execution failed"), batchId, std::nullopt);
            throw refusal;
        }
        // Named: GCC 12 destroys a temporary argument of a coroutine twice.
        _BatchItem given = _BatchItem::of(item);
        co_await batch.runItem(i, std::move(given));
    }
    co_return co_await _completeBatch(batch, batchId);
}

QCoro::Task<JsonText> ToolService::executeListedBatch(QList<platform::FolderEntry> files, QString ruleUuid) {
    const QString batchId = _newUuid();
    _publishAccepted(kExecuteBatch, QStringLiteral("Batch execution request accepted"), batchId, std::nullopt);
    _BatchRun batch(*this, batchId, files.size());
    const McpExecutionConfirmations none = McpExecutionConfirmations::none();
    for (qsizetype i = 0; i < files.size() && !batch.stopped(); ++i) {
        platform::FolderEntry &file = files[i];
        _BatchItem listed{std::move(file.path), std::nullopt, ruleUuid, none, file.kind == platform::EntryKind::file};
        co_await batch.runItem(i, std::move(listed));
    }
    co_return co_await _completeBatch(batch, batchId);
}

QCoro::Task<JsonText> ToolService::_completeBatch(_BatchRun &batch, QString batchId) {
    co_await batch.finish();
    const JsonText answer = std::move(batch).answer();
    _publishCompleted(kExecuteBatch, QStringLiteral("Batch execution completed"), batchId, answer, std::nullopt);
    co_return answer;
}

} // namespace quillmarsh
