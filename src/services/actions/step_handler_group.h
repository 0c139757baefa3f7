#pragma once

// How step handlers plug into ActionExecutor.
//
// A handler group implements StepHandlerGroup for the action types it owns and is added once,
// in installBuiltInStepHandlers() (built_in_step_handlers.cpp):
//
//     executor.addHandlerGroup(std::make_unique<MoveHandlers>(executor));
//
// The executor then calls runStep() for every step of those types that survives its own
// checks (the path exists, the file is not locked, the loop fuse did not trip, not a dry run),
// plan() for what a step would decide (the chain planner, chain_planner.h, asks it for
// previews), and undo() for a logged record of an undoable type (canUndoAction). A group keeps the
// executor reference it was built with, e.g. for recordFingerprint().
//
// runStep(): return ActionResult::done(path after the step) or ActionResult::done(std::nullopt)
// when the file is gone; the executor adds the short-circuit rule. To fail, hand your own failure
// record to request.log where your step says so, then throw (ActionError, McpPolicyDeniedError
// via mcpConfirmations().require(), or any std::exception); the chain writes its own failure
// record with errorText() of the error and rethrows to its caller.
// Records: start them with request.record(type) and hand them to request.log at once; the
// callback stores them without being awaited, and the store stamps the time.
//
// undo(): never throw on purpose; answer UndoResult::failed(...) for the expected failures. An
// error that escapes is turned into "Undo failed: " + errorText() by the executor. Long file work
// belongs in QtConcurrent::run and is awaited, so the event loop keeps running.
//
// GCC 12 destroys a brace-initialised temporary inside a co_await expression twice: build a
// StepRequest (or any aggregate argument) as a named variable first, then co_await with it.

#include "data/models/action_item.h"
#include "data/models/enums/stored_enums.h"
#include "data/models/operation_log.h"
#include "data/models/rule.h"
#include "services/actions/action_params.h"
#include "services/actions/action_result.h"
#include "services/actions/execution_context.h"
#include "services/conditions/file_handle.h"
#include "services/actions/step_plan.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillmarsh {

struct BatchedMove;
class ScanMoveBatch;

// Takes one record of the run log and stores it; never awaited by the chain.
using LogCallback = std::function<void(const OperationLog &)>;

// Everything one step is given. Held by value so a suspended step never outlives its inputs.
struct StepRequest {
    // Where the file is now; earlier steps of the chain may have moved or renamed it.
    QString path;
    ActionItem action;
    // action.params decoded once by the executor (decodeActionParams).
    ActionParams params;
    Rule rule;
    LogCallback log;
    ExecutionContext context;
    // The file at path as the chain met it, while the chain has not moved it: a step reads its
    // status from here (read once, shared with the rules that chose the chain).
    std::optional<FileHandle> file = std::nullopt;
    // While a chain is only planned, the file it met at its start once the planned steps have
    // moved, copied or renamed it: the file at path does not exist yet and keeps this one's
    // modification time when the steps run (moves, copies and renames keep it).
    std::optional<FileHandle> plannedFrom = std::nullopt;

    // A record of this step: the rule's name and uuid, the type, `sourcePath` = path, success, and
    // the task of the context.
    OperationLog record(ActionType type) const;
    // Hands the record to the log marked failed, with the error text and, when given, a message.
    void logFailed(OperationLog record, const QString &errorText,
                   const std::optional<QString> &message = std::nullopt) const;
};

class StepHandlerGroup {
public:
    virtual ~StepHandlerGroup() = default;

    // The action types whose steps this group runs.
    virtual QList<ActionType> stepTypes() const = 0;
    virtual QCoro::Task<ActionResult> runStep(StepRequest request) = 0;
    // The dry run's projection, doing nothing: where the file would be after the step.
    // Raises where the step would refuse its parameters. By default the file stays where it is.
    virtual ActionResult project(const StepRequest &request) const;
    // The decisions the step takes before it touches the file, reading the disk but changing
    // nothing; runStep acts on the same plan, and previews show it. Raises where the step would
    // refuse its parameters. By default the step writes nothing and the file stays.
    virtual QCoro::Task<StepPlan> plan(StepRequest request) const;

    // A batch for a scan's moves on one volume (scan_move_batch.h); none by default: every step
    // runs in its chain.
    virtual std::unique_ptr<ScanMoveBatch> startScanBatch();
    // The step, checked and planned as runStep would run it, when the batch can make its rename;
    // none (nothing done) when the step must run in its chain.
    virtual QCoro::Task<std::optional<BatchedMove>> planBatched(StepRequest request, ScanMoveBatch &batch) const;

    // The action types whose logged records this group undoes.
    virtual QList<ActionType> undoTypes() const = 0;
    virtual QCoro::Task<UndoResult> undo(OperationLog record) = 0;
};

} // namespace quillmarsh
