#pragma once

#include "services/actions/file_utilities.h"
#include "services/actions/step_handler_group.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmarsh {

class ActionExecutor;
class IntentRepository;

// The delete step (trash or for good), the compress step (always a zip archive beside the
// source) and the undo of a compression, which stores its intent too. With an intent repository a compression stores its
// intent before it writes and the archive's name before it takes it, so the recovery pass removes
// an archive a cut-short run left unfinished and records one it placed.
class DeleteCompressHandlerMixin : public StepHandlerGroup {
public:
    explicit DeleteCompressHandlerMixin(ActionExecutor &executor, ProtectionCheck allowed = watchdogAllows,
                                        IntentRepository *intents = nullptr);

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
    // Moves what an undo unpacked into the staging folder into folder, never over a name that is
    // taken, and removes the staging folder.
    static void placeRestored(const QString &staging, const QString &folder);
    // The messages of a successful undo: the original unpacked again, or the archive deleted.
    static QString restoredMessage(const QString &source);
    static QString deletedArchiveMessage(const QString &archive);
    // "legacyFormat=<requested>, format=<format>, cleanup=true", each part only where it applies.
    static QString _buildCompressLogMessage(bool cleanup, const QString &format,
                                            const std::optional<QString> &requestedFormat);

private:
    // Writes the zip under a temporary name beside it and renames it into a free name at the end,
    // so a failed or interrupted run never leaves a partial archive under the real name. The
    // intent it opens (with the record's message) is noted in intentId, for the record that closes it.
    QCoro::Task<QString> writeArchive(QString sourcePath, bool sourceIsFile, const StepRequest &request,
                                      const QString &message, std::optional<int64_t> &intentId);
    // Renames the finished archive into the first free name, which the intent names first;
    // answers that name.
    QString placeArchive(const QString &temporary, const QString &wanted, const std::optional<int64_t> &intentId);

    // Removes the intent of a compression that ends without its record.
    void closeIntent(const std::optional<int64_t> &intentId);

    ActionExecutor &executor_;
    ProtectionCheck allowed_;
    IntentRepository *intents_;
};

} // namespace quillmarsh
