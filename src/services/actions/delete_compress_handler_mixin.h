#pragma once

#include "services/actions/file_utilities.h"
#include "services/actions/step_handler_group.h"

#include <QString>

#include <optional>

namespace quillmarsh {

class ActionExecutor;

// The delete step (trash or for good), the compress step (always a zip archive beside the
// source) and the undo of a compression.
class DeleteCompressHandlerMixin : public StepHandlerGroup {
public:
    explicit DeleteCompressHandlerMixin(ActionExecutor &executor, ProtectionCheck allowed = watchdogAllows);

    QList<ActionType> stepTypes() const override;
    QCoro::Task<ActionResult> runStep(StepRequest request) override;
    ActionResult project(const StepRequest &request) const override;
    QCoro::Task<StepPlan> plan(StepRequest request) const override;
    QList<ActionType> undoTypes() const override;
    QCoro::Task<UndoResult> undo(OperationLog record) override;

    QCoro::Task<void> handleDelete(StepRequest request);
    // Answers the archive's path, which the chain works on next.
    QCoro::Task<QString> handleCompress(StepRequest request);
    QCoro::Task<UndoResult> undoCompress(OperationLog record);

    // The archive path itself when free, else the first free "name(n).zip".
    static QString _resolveCompressConflict(const QString &archivePath);
    // "legacyFormat=<requested>, format=<format>, cleanup=true", each part only where it applies.
    static QString _buildCompressLogMessage(bool cleanup, const QString &format,
                                            const std::optional<QString> &requestedFormat);

private:
    // Writes the zip under a temporary name beside it and renames it into a free name at the end,
    // so a failed or interrupted run never leaves a partial archive under the real name.
    QCoro::Task<QString> writeArchive(QString sourcePath, bool sourceIsFile);

    ActionExecutor &executor_;
    ProtectionCheck allowed_;
};

} // namespace quillmarsh
