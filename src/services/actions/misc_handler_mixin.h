#pragma once

#include "data/models/enums/stored_enums.h"
#include "services/actions/execution_context.h"
#include "services/actions/file_utilities.h"
#include "services/actions/step_handler_group.h"

#include <QString>
#include <QStringList>

namespace quillmarsh {

class ActionExecutor;

// Rename by template, create folder, remove empty folders, clear read-only and change the
// read-only and hidden attributes, with the undo of the rename and the attribute steps.
// The members are spread over rename_handler.cpp, folder_handlers.cpp and attribute_handlers.cpp.
class MiscHandlerMixin : public StepHandlerGroup {
public:
    explicit MiscHandlerMixin(ActionExecutor &executor, ProtectionCheck allowed = watchdogAllows);

    QList<ActionType> stepTypes() const override;
    QCoro::Task<ActionResult> runStep(StepRequest request) override;
    ActionResult project(const StepRequest &request) const override;
    QCoro::Task<StepPlan> plan(StepRequest request) const override;
    QList<ActionType> undoTypes() const override;
    QCoro::Task<UndoResult> undo(OperationLog record) override;

    // What a step does when a file already holds targetPath, reading the folder but changing
    // nothing: skip (no path, the step leaves the file where it is), overwrite (the same path),
    // the first free "name(n).ext" for rename, the next "name_V<n>.ext" for version.
    struct ConflictDecision {
        ConflictOutcome outcome = ConflictOutcome::none;
        std::optional<QString> path;
    };
    static QCoro::Task<ConflictDecision> planConflict(QString targetPath, ConflictResolution strategy);
    // Clears the way for an overwrite the step was granted: the file there goes to the trash.
    static QCoro::Task<void> clearForOverwrite(QString targetPath, ExecutionContext context);
    // True when something other than a folder holds the path (a dangling link counts).
    static bool fileEntryExists(const QString &path);

    QCoro::Task<QString> handleRename(StepRequest request);
    // The new name and its conflict, as handleRename will act on them.
    static QCoro::Task<StepPlan> planRename(StepRequest request);
    QCoro::Task<QString> handleCreateDir(StepRequest request);
    QCoro::Task<QString> handleVacuum(StepRequest request);
    QCoro::Task<QString> handleForceRemoveReadOnly(StepRequest request);
    QCoro::Task<QString> handleModifyFileAttributes(StepRequest request);

    // The next value for each "{Counter}" of the name built so far, from the files beside path.
    static QCoro::Task<int> _calculateNextCounter(QString path, QString nameSoFar);

    UndoResult undoRename(const OperationLog &record);
    UndoResult undoForceRemoveReadOnly(const OperationLog &record);
    UndoResult undoModifyFileAttributes(const OperationLog &record);

private:
    // The paths of the files directly in a folder (not its sub-folders), read off the loop.
    static QCoro::Task<QStringList> listFolderFiles(QString folder);

    ActionExecutor &executor_;
    ProtectionCheck allowed_;
};

} // namespace quillmarsh
