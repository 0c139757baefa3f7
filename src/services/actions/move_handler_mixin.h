#pragma once

#include "services/actions/file_utilities.h"
#include "services/actions/step_handler_group.h"

#include <QString>

#include <functional>

namespace quillmarsh {

class ActionExecutor;

// The move and copy steps and their undo. A file leaves its place only once its new place is
// proven: across volumes it is copied, the copy's size checked, and only then the source removed.
class MoveHandlerMixin : public StepHandlerGroup {
public:
    // Copies one file to a free name; the platform's copy unless a test puts in its own.
    using CopyFunction = std::function<void(const QString &from, const QString &to)>;

    explicit MoveHandlerMixin(ActionExecutor &executor, ProtectionCheck allowed = watchdogAllows,
                              CopyFunction copy = {});

    QList<ActionType> stepTypes() const override;
    QCoro::Task<ActionResult> runStep(StepRequest request) override;
    ActionResult project(const StepRequest &request) const override;
    QCoro::Task<StepPlan> plan(StepRequest request) const override;
    QList<ActionType> undoTypes() const override;
    QCoro::Task<UndoResult> undo(OperationLog record) override;

    // Moves or copies the file into the step's destination; answers where the file (or for a
    // copy, the copy) is, or the given path when the step did nothing.
    QCoro::Task<QString> handleMove(StepRequest request, bool isCopy);
    // Moves the file back to sourcePath, never over a file that appeared there meanwhile.
    QCoro::Task<UndoResult> undoMove(OperationLog record);
    // Sends the copy to the trash, only while it is still the file the step wrote.
    QCoro::Task<UndoResult> undoCopy(OperationLog record);

    // Whether a rename cannot carry a file from one path to the other.
    static bool _isCrossDrive(const QString &source, const QString &target);
    // Equal sizes of source and target; false (with a debug line) otherwise or on any error.
    static bool _verifyFile(const QString &source, const QString &target);

private:
    // The step's plan with what handleMove needs besides: the folder it writes into (after the
    // sub-path) and the path it tries first, both checked by the protection rules.
    struct TransferPlan {
        StepPlan step;
        QString folder;
        QString firstChoice;
        std::optional<QString> subPath;
        bool cleanEmpty = false;
    };
    static QCoro::Task<TransferPlan> planTransfer(StepRequest request);

    QCoro::Task<void> transfer(const StepRequest &request, const QString &source, const QString &target,
                               bool isCopy, bool crossDrive);
    QCoro::Task<void> _safeMoveCrossDrive(QString source, QString target, bool isCopy);
    QCoro::Task<void> _copyWithRetry(QString source, QString target);
    QCoro::Task<void> _cleanupEmptySourceDirectory(QString sourcePath, const StepRequest &request);

    ActionExecutor &executor_;
    ProtectionCheck allowed_;
    CopyFunction copy_;
};

} // namespace quillmarsh
