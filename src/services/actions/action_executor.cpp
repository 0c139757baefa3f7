/*
 * Walks a file through a list of actions, one awaited step at a time, and undoes recorded
 * operations. The execute methods lead into executeChainOn, whose chainStep checks for locks;
 * executeSingle then checks existence and the loop fuse, and dispatchStep hands the work to the
 * group registered for the action type. ChainRun carries the current path from step to step, so an
 * action starts where the previous one left the file. dryRun asks the groups for projections
 * instead. Groups must be added before the work they handle is requested.
 */
#include "services/actions/action_executor.h"

#include "core/error_text.h"
#include "core/service_slot.h"
#include "data/models/rule_path_texts.h"
#include "platform/file_lock_probe.h"
#include "platform/folder_names.h"
#include "services/actions/action_debug.h"
#include "services/actions/action_error.h"
#include "services/actions/action_utils.h"
#include "services/actions/scan_move_batch.h"

#include <QFileInfo>
#include <QSet>

#include <stdexcept>
#include <utility>

namespace quillmarsh {

namespace {

constexpr const char *kTag = "ActionExecutor";

const QString kArrow = QStringLiteral(" → ");

// path is where the file stood before the step, so callers build the line before they move the run
// on to the result path.
QString reportLine(ActionType type, const QString &path, const ActionResult &result) {
    return QStringLiteral("[Dry Run] ") + enumName(type) + QStringLiteral(": ") + path + kArrow +
           result.resultPath.value_or(QStringLiteral("(terminal action)"));
}

// Records pass to the caller's callback with the run's uid filled in where a step left it empty.
LogCallback withUid(LogCallback log, const std::optional<QString> &uid) {
    if (!uid) {
        return log;
    }
    return [log = std::move(log), uid = *uid](const OperationLog &record) {
        // A uid the step set itself wins; an empty text counts as unset.
        if (record.uid && !record.uid->isEmpty()) {
            log(record);
            return;
        }
        // The record arrives as const, so the uid goes into a copy and the step's own record stays
        // unchanged.
        OperationLog stamped = record;
        stamped.uid = uid;
        log(stamped);
    };
}

// emplace keeps the first entry and reports the second, so a type has one owner per table. Steps
// and undos fill separate tables, which lets one group run a type that another group undoes.
void claim(std::map<ActionType, StepHandlerGroup *> &table, const QList<ActionType> &types,
           StepHandlerGroup *group) {
    for (const ActionType type : types) {
        if (!table.emplace(type, group).second) {
            throw std::logic_error("two handler groups claim the action type " +
                                   enumName(type).toStdString());
        }
    }
}

} // namespace

// What one run of a chain remembers between its steps.
struct ActionExecutor::ChainRun {
    // Where the file is now.
    QString path;
    // The file as the chain met it, until a step moves it.
    std::optional<FileHandle> entered;
    // Paths this run's own steps produced: the loop fuse must not stop the run on them.
    QSet<QString> produced;
    // The loop fuse stopped the run.
    bool fuseTripped = false;
    // Dry-run report lines.
    QStringList report;
    // A step was handed to its group; before that, no file was found at the path.
    bool stepRan = false;
    bool foundNoFile = false;
};

ActionExecutor::ActionExecutor(LoopFuse::Clock clock) : fuse_(std::move(clock)) {
    // Only set up here: no cleanup happens until startFingerprintCleanupTimer is called. The timer
    // is a member and stops with the executor, so the captured this stays valid.
    fingerprintCleanupTimer_.setInterval(kFingerprintCleanupIntervalMs);
    fingerprintCleanupTimer_.callOnTimeout([this] { cleanUpFingerprints(); });
}

void ActionExecutor::startFingerprintCleanupTimer() {
    fingerprintCleanupTimer_.start();
}

ActionExecutor::~ActionExecutor() = default;

ActionExecutor &ActionExecutor::instance() {
    return ServiceSlot<ActionExecutor>::get("ActionExecutor");
}

// The tables hold plain pointers while groups_ owns the group. Moving the unique_ptr does not move
// the object, so the pointers stay valid, but both claims must come first because group is empty
// afterwards.
void ActionExecutor::addHandlerGroup(std::unique_ptr<StepHandlerGroup> group) {
    claim(stepHandlers_, group->stepTypes(), group.get());
    claim(undoHandlers_, group->undoTypes(), group.get());
    groups_.push_back(std::move(group));
}

QCoro::Task<std::optional<QString>> ActionExecutor::executeChain(QString filePath, QList<ActionItem> actions,
                                                                 Rule rule, LogCallback log,
                                                                 std::optional<QString> uid) {
    ExecutionContext context = ExecutionContext::uiExecution(std::move(uid));
    co_return co_await executeChainWithContext(std::move(filePath), std::move(actions), std::move(rule),
                                               std::move(log), std::move(context));
}

// The parameters are values so that the coroutine frame owns them; references could dangle if the
// caller went on while the chain is suspended.
QCoro::Task<QString> ActionExecutor::executeChainWithContext(QString filePath, QList<ActionItem> actions,
                                                             Rule rule, LogCallback log,
                                                             ExecutionContext context) {
    FileHandle file(std::move(filePath));
    const ChainOutcome outcome = co_await executeChainOn(std::move(file), std::move(actions), std::move(rule),
                                                         std::move(log), std::move(context));
    co_return outcome.path;
}

// Runs the actions in order until one asks to stop or throws. step outlives the loop because the
// failure record and the outcome both need the index where the walk ended.
QCoro::Task<ChainOutcome> ActionExecutor::executeChainOn(FileHandle file, QList<ActionItem> actions, Rule rule,
                                                    LogCallback log, ExecutionContext context) {
    LogCallback sink = withUid(std::move(log), context.uid());
    ChainRun run{file.path(), file, {}, false, {}};
    std::exception_ptr failure;
    qsizetype step = 0;
    // No break inside the try: the step's own coroutine answers whether the walk stops.
    for (; step < actions.size(); ++step) {
        bool stop = false;
        try {
            stop = co_await chainStep(run, actions[step], step + 1 == actions.size(), rule, sink, context);
        } catch (...) {
            failure = std::current_exception();
        }
        // Leaving before the increment keeps step on the action that failed or stopped, so
        // actions[step] below is valid after a failure.
        if (failure || stop) {
            break;
        }
    }
    if (failure) {
        const QString text = errorText(failure);
        actionDebug(kTag, QStringLiteral("Action execution exception: ") + text);
        // A dry run leaves no failure record, but the error reaches the caller in both cases.
        if (!context.isDryRun()) {
            sink(failureRecord(text, step, actions[step].type, run.path, rule, context));
        }
        std::rethrow_exception(failure);
    }
    if (context.isDryRun()) {
        actionDebug(kTag, QStringLiteral("=== Dry Run Results ==="));
        for (const QString &line : std::as_const(run.report)) {
            actionDebug(kTag, line);
        }
    }
    // A fuse trip is reported only when it stopped the first action. If it trips at index 2, two
    // actions have already gone through, so the second value is false and the path tells how far
    // the file got.
    co_return ChainOutcome{run.path, run.fuseTripped && step == 0, run.foundNoFile};
}

// Answers true when the walk must stop. The reference parameters stay valid because executeChainOn
// awaits this coroutine to its end and keeps their objects in its own frame.
QCoro::Task<bool> ActionExecutor::chainStep(ChainRun &run, const ActionItem &action, bool isLast,
                                            const Rule &rule, const LogCallback &sink,
                                            const ExecutionContext &context) {
    // Awaited apart from the dry-run test: GCC 12 fails on a co_await inside "&&".
    if (!context.isDryRun()) {
        bool locked = false;
        // As long as no step has moved the file, its handle can answer; after a move the handle is
        // gone and the new path is probed. The check is repeated for each action because a program
        // may open the file between steps.
        if (run.entered) {
            locked = isLockedNow(*run.entered);
        } else {
            locked = co_await isFileLocked(run.path);
        }
        if (locked) {
            throw ActionError(QStringLiteral("File locked or being edited (Office Guard)"));
        }
    }
    const ActionParams params = decodeActionParams(action);
    StepRequest request{run.path, action, params, rule, sink, context, run.entered};
    const ActionResult result = co_await executeSingle(std::move(request), run);
    if (context.isDryRun()) {
        run.report << reportLine(action.type, run.path, result);
    }
    // This returns before the path is updated, so the outcome keeps the path from before the step
    // even if the result names another.
    if (result.shortCircuit) {
        actionDebug(kTag, QStringLiteral("Action short-circuited: ") + enumName(action.type));
        co_return true;
    }
    if (result.resultPath) {
        // Another path means the file moved. If in/a.txt became out/a.txt, the new path joins
        // produced so the fuse does not stop the next action on it, and the handle for the old
        // place is dropped. An unchanged path keeps the handle.
        if (*result.resultPath != run.path) {
            run.produced.insert(*result.resultPath);
            run.entered.reset();
        }
        run.path = *result.resultPath;
    }
    // A terminal action that did not succeed does not stop the walk here, and after the last
    // action there is nothing left to skip.
    if (action_utils::endsChain(action, params) && result.success && !isLast) {
        actionDebug(kTag, QStringLiteral("Terminal action completed, subsequent actions skipped"));
        co_return true;
    }
    co_return false;
}

OperationLog ActionExecutor::failureRecord(const QString &errorText, qsizetype step, ActionType type,
                                           const QString &path, const Rule &rule,
                                           const ExecutionContext &context) {
    // failedStep must fill errorMessage, since the hint below is appended through the optional.
    OperationLog record = OperationLog::failedStep(rule, type, path, errorText, context.uid());
    record.taskId = context.taskId();
    // step counts from 0 and so equals the number of actions before the failing one: with step 2
    // the log names step 3 and the first 2 steps.
    if (step > 0) {
        *record.errorMessage +=
            QStringLiteral("\n\nHint: previous actions have been executed, can be undone in operation log.");
        actionDebug(kTag,
                    QStringLiteral("Action chain interrupted at step %1, first %2 steps executed and can be "
                                   "undone")
                        .arg(step + 1)
                        .arg(step));
    }
    return record;
}

// Answers null when no group has claimed moveFile, so callers must be ready to go on without a
// batch.
std::unique_ptr<ScanMoveBatch> ActionExecutor::startScanBatch() {
    const auto found = stepHandlers_.find(ActionType::moveFile);
    return found == stepHandlers_.end() ? nullptr : found->second->startScanBatch();
}

// Answers false when the file was not added to the batch. Only a rule with a single move action
// qualifies.
QCoro::Task<bool> ActionExecutor::joinScanBatch(ScanMoveBatch &batch, FileHandle file, Rule rule,
                                                ExecutionContext context) {
    const auto found = stepHandlers_.find(ActionType::moveFile);
    // The size test has to come first: front() on an empty action list is undefined.
    if (rule.actions.size() != 1 || rule.actions.front().type != ActionType::moveFile ||
        found == stepHandlers_.end() || ruleHoldsNulPath(rule) || actionHoldsNulPath(rule.actions.front()) ||
        fuse_.wouldTrip(file.path())) {
        co_return false;
    }
    // The batch asks for a record lock as it renames the file; an editor's mark is known now.
    if (hasEditorMark(file)) {
        co_return false;
    }
    const ActionItem &action = rule.actions.front();
    // The log callback is left empty, so planBatched has nowhere to write records through this
    // request.
    StepRequest request{file.path(), action, decodeActionParams(action), rule, LogCallback(), context, file};
    std::optional<BatchedMove> move = co_await found->second->planBatched(std::move(request), batch);
    if (!move) {
        co_return false;
    }
    co_return batch.add(std::move(*move));
}

// Differs from a chain run with a dry-run context: an error becomes the last report line instead
// of being rethrown, so the caller still gets the lines collected before it.
QCoro::Task<QStringList> ActionExecutor::dryRun(QString filePath, QList<ActionItem> actions, Rule rule) {
    const ExecutionContext context = ExecutionContext::dryRun();
    const LogCallback ignore = [](const OperationLog &) {};
    ChainRun run{std::move(filePath), std::nullopt, {}, false, {}};
    for (const ActionItem &action : std::as_const(actions)) {
        bool stop = false;
        try {
            stop = co_await dryRunStep(run, action, rule, ignore, context);
        } catch (...) {
            run.report << QStringLiteral("[Dry Run] Error: ") + enumName(action.type) +
                              QStringLiteral(" - ") + errorText(std::current_exception());
            stop = true;
        }
        if (stop) {
            break;
        }
    }
    co_return run.report;
}

// Only a successful action that ends the file's life stops the walk; a short-circuiting result is
// reported, and the next action is still projected.
QCoro::Task<bool> ActionExecutor::dryRunStep(ChainRun &run, const ActionItem &action, const Rule &rule,
                                             const LogCallback &ignore, const ExecutionContext &context) {
    StepRequest request{run.path, action, decodeActionParams(action), rule, ignore, context};
    const ActionResult result = co_await executeSingle(std::move(request), run);
    run.report << reportLine(action.type, run.path, result);
    if (result.resultPath) {
        run.path = *result.resultPath;
    }
    co_return action_utils::endsFileLife(action.type) && result.success;
}

QCoro::Task<bool> ActionExecutor::isFileLocked(QString path) {
    try {
        co_return platform::FileLockProbe::isLocked(path);
    } catch (const std::exception &) {
        // A probe that fails counts as not locked, so a file whose state cannot be read is left
        // for the step itself to try.
        co_return false;
    }
}

bool ActionExecutor::isLockedNow(const FileHandle &file) {
    try {
        // The editor mark is looked at first; the record lock is asked for only when there is no
        // mark.
        return hasEditorMark(file) || file.isRecordLocked();
    } catch (const std::exception &) {
        return false;
    }
}

bool ActionExecutor::hasEditorMark(const FileHandle &file) {
    try {
        platform::FolderNames *names = file.folderNames();
        // Uses the folder's name list when the handle has one, and otherwise looks for the mark by
        // path.
        return names ? names->holdsMarkFor(file.path()) : platform::FolderNames::markExists(file.path());
    } catch (const std::exception &) {
        return false;
    }
}

void ActionExecutor::recordFingerprint(const QString &path) {
    fuse_.recordFingerprint(path);
}

void ActionExecutor::cleanUpFingerprints() {
    fuse_.cleanUp();
}

// Refusals and standard exceptions come back as a failed UndoResult with a text, so callers read
// the result rather than catch them.
QCoro::Task<UndoResult> ActionExecutor::undoOperation(OperationLog record) {
    if (!action_utils::canUndoAction(record)) {
        co_return UndoResult::failed(QStringLiteral("This operation does not support undo: ") +
                                     enumName(record.actionType));
    }
    try {
        const auto found = undoHandlers_.find(record.actionType);
        if (found == undoHandlers_.end()) {
            throw ActionError(QStringLiteral("No undo handler for action type: ") +
                              enumName(record.actionType));
        }
        // Awaiting inside the try is what lets the handler's exceptions reach the catch below. The
        // record is moved away here, so the catch must not read it.
        co_return co_await found->second->undo(std::move(record));
    } catch (const std::exception &error) {
        actionDebug(kTag, QStringLiteral("Undo operation failed: ") + errorText(error));
        co_return UndoResult::failed(QStringLiteral("Undo failed: ") + errorText(error));
    }
}

// The order of the checks matters: a missing file is answered before the fuse is asked, and a dry
// run ends before stepRan is set or a group does real work.
QCoro::Task<ActionResult> ActionExecutor::executeSingle(StepRequest request, ChainRun &run) {
    // The status the rules read (or the step's first read of it) answers for a file still in
    // place; anything else is asked anew.
    const bool known = request.file && request.file->status().has_value();
    if (!known && !QFileInfo::exists(request.path)) {
        // Set only while no action has been handed on. If the first action ran and the file is
        // gone at the second, the flag stays false.
        run.foundNoFile = run.foundNoFile || !run.stepRan;
        co_return ActionResult{};
    }
    // Dry runs do not ask the fuse, and neither do paths this run produced itself.
    if (!request.context.isDryRun() && !run.produced.contains(request.path) &&
        fuse_.isLoopDetected(request.path, request.rule.name)) {
        run.fuseTripped = true;
        // No success and no path, but a short circuit, which makes chainStep stop the chain.
        co_return ActionResult{false, std::nullopt, true};
    }
    if (request.context.isDryRun()) {
        co_return dryRunProjection(request);
    }
    // Worked out now because the request is moved into dispatchStep and its action and params
    // cannot be read afterwards.
    const bool shortCircuit = action_utils::shouldShortCircuitAfterAction(request.action, request.params);
    run.stepRan = true;
    ActionResult result = co_await dispatchStep(std::move(request));
    // Either the group's own result or the action's settings are enough to stop the chain.
    result.shortCircuit = result.shortCircuit || shortCircuit;
    co_return result;
}

// Intercept and rollback are answered here and need no registered group; for other types a missing
// group is an error that fails the chain.
QCoro::Task<ActionResult> ActionExecutor::dispatchStep(StepRequest request) {
    const ActionType type = request.action.type;
    if (type == ActionType::intercept) {
        co_return intercept(request);
    }
    if (type == ActionType::rollback) {
        actionDebug(kTag,
                    QStringLiteral("Warning: rollback action should not be executed through executeChain"));
        co_return ActionResult::done(request.path);
    }
    // Checked before the group is looked up, so such a path reaches no handler. C-style file
    // functions would end the path at the NUL and act on a different name.
    if (actionHoldsNulPath(request.action) || ruleHoldsNulPath(request.rule)) {
        throw ActionError(kNulPathReason);
    }
    const auto found = stepHandlers_.find(type);
    if (found == stepHandlers_.end()) {
        throw ActionError(QStringLiteral("No step handler for action type: ") + enumName(type));
    }
    co_return co_await found->second->runStep(std::move(request));
}

// A type without a group is planned as leaving the file where it is, whereas dispatchStep throws
// for it.
QCoro::Task<StepPlan> ActionExecutor::planStep(StepRequest request) const {
    const auto found = stepHandlers_.find(request.action.type);
    if (found == stepHandlers_.end()) {
        co_return StepPlan::stays(request.path);
    }
    const StepPlan plan = co_await found->second->plan(std::move(request));
    co_return plan;
}

ActionResult ActionExecutor::dryRunProjection(const StepRequest &request) const {
    const auto found = stepHandlers_.find(request.action.type);
    ActionResult result =
        found == stepHandlers_.end() ? ActionResult::done(request.path) : found->second->project(request);
    // Overwrites whatever the projection set, so in a dry run the action's settings alone decide
    // the short circuit.
    result.shortCircuit = action_utils::shouldShortCircuitAfterAction(request.action, request.params);
    return result;
}

// Writes a record whose target is the file's own path and leaves the file alone. Stopping the rest
// of the chain is not decided here but in executeSingle.
ActionResult ActionExecutor::intercept(const StepRequest &request) const {
    actionDebug(kTag, QStringLiteral("Intercept operation: ") + request.path);
    OperationLog record = request.record(ActionType::intercept);
    record.targetPath = request.path;
    record.message = QStringLiteral("Protection rule intercept");
    request.log(record);
    return ActionResult::done(request.path);
}

} // namespace quillmarsh
