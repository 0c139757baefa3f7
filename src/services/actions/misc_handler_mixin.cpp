/*
 * Routes each step and undo to its rename, folder or attribute handler, and holds the rules for a
 * target name that is already taken, which moves and copies use too. project answers from the
 * request alone, plan works out the target ahead of the run, and runStep carries the step out. For
 * a conflict, planConflict only decides; on an overwrite the caller then checks the permission and
 * calls clearForOverwrite before placing the file.
 */
#include "services/actions/misc_handler_mixin.h"

#include "core/off_loop.h"
#include "platform/file_identity.h"
#include "platform/file_system_error.h"
#include "platform/folder_listing.h"
#include "platform/path_rules.h"
#include "services/actions/action_error.h"
#include "services/actions/action_utils.h"
#include "services/actions/recycle_bin_service.h"

#include <QFileInfo>

namespace quillmarsh {

// The executor is kept by reference and must outlive this object.
MiscHandlerMixin::MiscHandlerMixin(ActionExecutor &executor, ProtectionCheck allowed)
    : executor_(executor), allowed_(std::move(allowed)) {}

QList<ActionType> MiscHandlerMixin::stepTypes() const {
    return {ActionType::renameFile, ActionType::createDir, ActionType::vacuumDir,
            ActionType::forceRemoveReadOnly, ActionType::modifyFileAttributes};
}

QList<ActionType> MiscHandlerMixin::undoTypes() const {
    // A type added here also needs a case in undo, or its record would be undone as an attribute
    // change.
    return {ActionType::renameFile, ActionType::forceRemoveReadOnly, ActionType::modifyFileAttributes};
}

ActionResult MiscHandlerMixin::project(const StepRequest &request) const {
    if (request.action.type != ActionType::renameFile) {
        return ActionResult::done(request.path);
    }
    const std::optional<QString> &name = request.action.renameTemplate;
    const bool hasTemplate = name && !name->isEmpty();
    // The template is joined as written, so a "{Counter}" in it stays literal in the projected
    // path. An empty template counts as none and the file keeps its name.
    return ActionResult::done(path_rules::join(path_rules::parent(request.path),
                                               hasTemplate ? *name : path_rules::baseName(request.path)));
}

QCoro::Task<StepPlan> MiscHandlerMixin::plan(StepRequest request) const {
    if (request.action.type == ActionType::renameFile) {
        // Awaited into a variable: GCC 12 destroys temporaries of "co_return co_await" twice.
        const StepPlan renamed = co_await planRename(std::move(request));
        co_return renamed;
    }
    StepPlan plan = StepPlan::stays(request.path);
    if (request.action.type == ActionType::createDir) {
        // Only the target names the folder; the rest of the plan still describes a file that stays
        // where it is.
        plan.target = action_utils::resolveCreateDirDestination(request.action, request.params, request.path);
    }
    co_return plan;
}

QCoro::Task<ActionResult> MiscHandlerMixin::runStep(StepRequest request) {
    // Awaited into a variable: GCC 12 destroys temporaries of "co_return co_await" twice.
    QString resultPath;
    switch (request.action.type) {
    case ActionType::renameFile:
        // The request is moved into the handler, so nothing after the switch may read it.
        resultPath = co_await handleRename(std::move(request));
        break;
    case ActionType::createDir:
        resultPath = co_await handleCreateDir(std::move(request));
        break;
    case ActionType::vacuumDir:
        resultPath = co_await handleVacuum(std::move(request));
        break;
    case ActionType::forceRemoveReadOnly:
        resultPath = co_await handleForceRemoveReadOnly(std::move(request));
        break;
    // Takes modifyFileAttributes, and would take any type listed in stepTypes without a case of
    // its own.
    default:
        resultPath = co_await handleModifyFileAttributes(std::move(request));
        break;
    }
    co_return ActionResult::done(resultPath);
}

QCoro::Task<UndoResult> MiscHandlerMixin::undo(OperationLog record) {
    switch (record.actionType) {
    case ActionType::renameFile:
        co_return undoRename(record);
    case ActionType::forceRemoveReadOnly:
        co_return undoForceRemoveReadOnly(record);
    default:
        co_return undoModifyFileAttributes(record);
    }
}

bool MiscHandlerMixin::fileEntryExists(const QString &path) {
    using Kind = platform::PathEntry::Kind;
    const Kind kind = platform::FileIdentity::entryOf(path).kind;
    // A folder at the path is not a conflict, so no strategy is applied to it.
    // MoveHandlerMixin::planTransfer repeats this test on an entry it has already read; the two
    // must stay in step.
    return kind == Kind::link || kind == Kind::other;
}

QCoro::Task<MiscHandlerMixin::ConflictDecision> MiscHandlerMixin::planConflict(QString targetPath,
                                                                               ConflictResolution strategy) {
    switch (strategy) {
    case ConflictResolution::skip:
        co_return ConflictDecision{ConflictOutcome::skip, std::nullopt};
    case ConflictResolution::overwrite:
        // The path is still occupied when this is answered, so a rename that never replaces would
        // fail until clearForOverwrite has run.
        co_return ConflictDecision{ConflictOutcome::overwrite, targetPath};
    case ConflictResolution::rename:
        // The name is free only at this moment. Another run can take it before the file is placed,
        // which a move or copy meets by choosing again.
        co_return ConflictDecision{ConflictOutcome::numbered, action_utils::nextFreeNumberedPath(targetPath)};
    case ConflictResolution::version:
        break;
    }
    // The folder is named before the co_await: GCC 12 destroys a temporary argument there twice.
    const QString folder = path_rules::parent(targetPath);
    // Only the version strategy needs the names in the folder, so the others return without
    // listing it.
    const QStringList files = co_await listFolderFiles(folder);
    co_return ConflictDecision{ConflictOutcome::versioned,
                               FileUtilities::instance().getNextVersion(targetPath, files)};
}

QCoro::Task<void> MiscHandlerMixin::clearForOverwrite(QString targetPath, ExecutionContext context) {
    // Permission to overwrite is not checked here: the caller must have required it. The flag
    // passed on covers only the recycle fallback.
    co_await moveToRecycleBin(targetPath, context.mcpConfirmations().allow_recycle_fallback);
}

// The folder is taken by value so that this coroutine's frame keeps it alive while the lambda
// reads it off the loop.
QCoro::Task<QStringList> MiscHandlerMixin::listFolderFiles(QString folder) {
    // Captures by reference only (see FileUtilities::vacuumEmptyDirectories).
    // A folder that cannot be listed has no names to count: the first version is taken.
    auto list = [&folder] {
        QStringList paths;
        try {
            for (const platform::FolderEntry &entry : platform::listFolder(folder)) {
                if (entry.kind != platform::EntryKind::folder) {
                    paths << entry.path;
                }
            }
        } catch (const platform::FileSystemError &) {
        }
        return paths;
    };
    const QStringList paths = co_await runOffLoop(std::move(list));
    co_return paths;
}

} // namespace quillmarsh
