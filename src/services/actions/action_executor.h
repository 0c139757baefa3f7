#pragma once

#include "data/models/action_item.h"
#include "data/models/operation_log.h"
#include "data/models/rule.h"
#include "services/actions/action_result.h"
#include "services/actions/execution_context.h"
#include "services/actions/file_utilities.h"
#include "services/actions/loop_fuse.h"
#include "services/actions/step_handler_group.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quillmarsh {

class IntentRepository;
class ScanMoveBatch;
// Runs a rule's action chain on one file, step by step, and undoes logged steps. The steps
// themselves come from the handler groups (step_handler_group.h).
class ActionExecutor {
public:
    static constexpr int kFingerprintCleanupIntervalMs = 30000;

    // A bare executor without handler groups (tests add their own); the clock drives the fuse.
    explicit ActionExecutor(LoopFuse::Clock clock = &DateTime::now);
    ActionExecutor(const ActionExecutor &) = delete;
    ActionExecutor &operator=(const ActionExecutor &) = delete;
    ~ActionExecutor();

    // The executor the composition root built, with the built-in handler groups.
    static ActionExecutor &instance();

    // Takes the group's step and undo types; a type claimed twice is a programming error.
    void addHandlerGroup(std::unique_ptr<StepHandlerGroup> group);

    // executeChainWithContext under ExecutionContext::uiExecution(uid).
    QCoro::Task<std::optional<QString>> executeChain(QString filePath, QList<ActionItem> actions, Rule rule,
                                                     LogCallback log, std::optional<QString> uid);
    // Runs the chain and answers where it left the file. A failing step ends the chain: outside a
    // dry run a failure record goes to log, then the step's error is rethrown.
    QCoro::Task<QString> executeChainWithContext(QString filePath, QList<ActionItem> actions, Rule rule,
                                                 LogCallback log, ExecutionContext context);
    // What the step's group decides for it before it touches the file (StepHandlerGroup::plan);
    // a step no group runs (intercept, rollback) writes nothing and leaves the file.
    QCoro::Task<StepPlan> planStep(StepRequest request) const;

    // The same on a file the caller has met already: the first step reuses its status and, within a
    // scan, its folder names.
    QCoro::Task<ChainOutcome> executeChainOn(FileHandle file, QList<ActionItem> actions, Rule rule, LogCallback log,
                                        ExecutionContext context);
    // A batch for a scan's same-volume moves when the move step keeps a journal; none otherwise.
    std::unique_ptr<ScanMoveBatch> startScanBatch();
    // Adds the file to the batch when the rule's chain is one move the batch can make, checked as
    // the chain checks its step (not locked, not produced moments ago, no NUL in the rule) and
    // planned by the step's group; false leaves the file, untouched, to the chain.
    QCoro::Task<bool> joinScanBatch(ScanMoveBatch &batch, FileHandle file, Rule rule, ExecutionContext context);
    // The projected report lines; a failing step becomes an error line, never an exception.
    QCoro::Task<QStringList> dryRun(QString filePath, QList<ActionItem> actions, Rule rule);

    // True when another program holds the file open or is editing it. Never raises.
    QCoro::Task<bool> isFileLocked(QString path);
    // Marks a path as just produced by a step (move, copy, rename and compress call this).
    void recordFingerprint(const QString &path);

    // Undoes one logged step. Never raises: every failure is an UndoResult with success false.
    QCoro::Task<UndoResult> undoOperation(OperationLog record);

    const LoopFuse &loopFuse() const { return fuse_; }
    // Runs the periodic clean-up now (the timer does this every 30 s).
    void cleanUpFingerprints();
    // The 30 s clean-up timer runs from here on (window mode); a new executor has none running.
    void startFingerprintCleanupTimer();
    bool isFingerprintCleanupTimerRunning() const { return fingerprintCleanupTimer_.isActive(); }

private:
    struct ChainRun;

    QCoro::Task<bool> chainStep(ChainRun &run, const ActionItem &action, bool isLast, const Rule &rule,
                                const LogCallback &sink, const ExecutionContext &context);
    QCoro::Task<bool> dryRunStep(ChainRun &run, const ActionItem &action, const Rule &rule,
                                 const LogCallback &ignore, const ExecutionContext &context);
    // isFileLocked on a file the chain has met: an editor's mark (hasEditorMark), and the lock
    // probe on the open that also reads its status.
    static bool isLockedNow(const FileHandle &file);
    // An editor's mark beside the file, looked up among its scan's folder names when it has them.
    static bool hasEditorMark(const FileHandle &file);
    static OperationLog failureRecord(const QString &errorText, qsizetype step, ActionType type,
                                      const QString &path, const Rule &rule, const ExecutionContext &context);
    QCoro::Task<ActionResult> executeSingle(StepRequest request, ChainRun &run);
    QCoro::Task<ActionResult> dispatchStep(StepRequest request);
    // What the step's group says the step would do, and whether the chain would stop after it.
    ActionResult dryRunProjection(const StepRequest &request) const;
    ActionResult intercept(const StepRequest &request) const;

    LoopFuse fuse_;
    QTimer fingerprintCleanupTimer_;
    std::vector<std::unique_ptr<StepHandlerGroup>> groups_;
    std::map<ActionType, StepHandlerGroup *> stepHandlers_;
    std::map<ActionType, StepHandlerGroup *> undoHandlers_;
};

// Adds the product's handler groups (move/copy, rename/folders/attributes, delete/compress,
// unzip) to an executor; one line per group in built_in_step_handlers.cpp.
// With an intent repository, the steps that are more than one rename store their intents there.
// `stampOfAllowed` is the state `allowed` answers under (MoveHandlerMixin).
void installBuiltInStepHandlers(ActionExecutor &executor, const ProtectionCheck &allowed = watchdogAllows,
                                IntentRepository *intents = nullptr,
                                const ProtectionStampReader &stampOfAllowed = {});

} // namespace quillmarsh
