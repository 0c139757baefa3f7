#pragma once

#include "data/models/file_intent.h"
#include "data/services/store/write_gate.h"
#include "platform/opened_folder.h"
#include "services/actions/file_utilities.h"
#include "services/actions/step_handler_group.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace quillmarsh {

class ActionExecutor;
class IntentRepository;

// The move and copy steps and their undo. A file leaves its place only once its new place is
// proven: across volumes (and for every copy) it is copied under a temporary name of the
// program's own, flushed to disk, its size checked and renamed into place, and only then the
// source removed. With an intent repository every move, copy and undo stores its intent first
// and the record that closes it at the end, so the recovery pass can settle one cut short; a move
// on one volume stores its record with its intent ahead of its rename, one write in all.
// A move that waited for its turn on the store's writes is checked again when the protection
// check's state (stampOfAllowed) moved since it was first checked, and after every such wait
// when no state is given: a rule answered meanwhile is in force for it.
class MoveHandlerMixin : public StepHandlerGroup {
public:
    // Copies one file to a new name and flushes it; the platform's copy unless a test puts in its own.
    using CopyFunction = std::function<void(const QString &from, const QString &to)>;

    explicit MoveHandlerMixin(ActionExecutor &executor, ProtectionCheck allowed = watchdogAllows,
                              CopyFunction copy = {}, IntentRepository *intents = nullptr,
                              ProtectionStampReader stampOfAllowed = {});

    QList<ActionType> stepTypes() const override;
    QCoro::Task<ActionResult> runStep(StepRequest request) override;
    ActionResult project(const StepRequest &request) const override;
    QCoro::Task<StepPlan> plan(StepRequest request) const override;
    // A batch when the moves keep a journal: a batch's renames are settled from it.
    std::unique_ptr<ScanMoveBatch> startScanBatch() override;
    // A move of a regular file on one volume that overwrites nothing, replaces no file and
    // cleans no folder, both its places allowed by the protection check.
    QCoro::Task<std::optional<BatchedMove>> planBatched(StepRequest request, ScanMoveBatch &batch) const override;
    QList<ActionType> undoTypes() const override;
    QCoro::Task<UndoResult> undo(OperationLog record) override;

    // Moves or copies the file into the step's destination; answers where the file (or for a
    // copy, the copy) is, or the given path when the step did nothing.
    QCoro::Task<QString> handleMove(StepRequest request, bool isCopy);
    // Moves the file back to sourcePath, never over a file that appeared there meanwhile.
    QCoro::Task<UndoResult> undoMove(OperationLog record);
    // Sends the copy to the trash, only while it is still the file the step wrote.
    QCoro::Task<UndoResult> undoCopy(OperationLog record);

    // What the record of a copy keeps so that its undo removes only that copy; nothing when the
    // copy cannot be read.
    static std::optional<QString> copyUndoMeta(const QString &copy);
    // The message of a successful undo of the move whose source this was.
    static QString undidMoveMessage(const QString &source);
    // The message of a successful undo of the copy.
    static QString deletedCopyMessage(const QString &copy);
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
        // The first choice's folder as the scan's batch opened it; null outside a batch.
        const platform::OpenedFolder *destination = nullptr;
        // Planned without reading the target or the source: a first try on one volume, whose
        // rename, never replacing, is its only look at the target.
        bool renameDecides = false;
    };
    // How much planning reads of the target: its entry (which decides conflicts, the same file
    // under another name and the volume), or nothing, leaving it to the rename to find a taken
    // name, another volume or a missing folder.
    enum class TargetLook { read, byRename };
    // Within a scan's batch the first choice's folder is opened once for the scan, and the entry
    // there is not read (the batch's rename finds a taken name).
    static QCoro::Task<TransferPlan> planTransfer(StepRequest request, ScanMoveBatch *batch = nullptr,
                                                  TargetLook look = TargetLook::read);
    // Carries out a plan; answers where the file (or its copy) is, the given path when the step
    // did nothing, or nothing when a first try's rename failed, which it took back entirely.
    QCoro::Task<std::optional<QString>> carryOut(const StepRequest &request, const TransferPlan &plan, bool isCopy);
    // A plan and the state of the protection check when it was checked (0 without stampOfAllowed).
    struct Judged {
        const TransferPlan &plan;
        uint64_t stamp = 0;
    };

    // Carries the pending record's file from its source to its target; an intent it opens is
    // noted in intentId, for the record that closes it. A rename on one volume stores the pending
    // record ahead of itself (marked `storedAhead`).
    QCoro::Task<void> transfer(const StepRequest &request, OperationLog &pending, bool isCopy,
                               bool crossDrive, std::optional<int64_t> &intentId, const Judged &judged);
    // The rename on one volume, with its record and intent stored ahead of it in one transaction
    // when there is a repository; a rename that fails takes both back.
    using RenameFunction = void (*)(const QString &from, const QString &to);
    void renameRecorded(const StepRequest &request, OperationLog &pending, std::optional<int64_t> &intentId,
                        RenameFunction rename);
    // A first try's rename, recorded: false, with nothing left of it, when the rename failed.
    QCoro::Task<bool> renamedIfFree(const StepRequest &request, OperationLog &pending,
                                    std::optional<int64_t> &intentId, const Judged &judged);
    // The window's turn on the store's writes for a rename and its records, awaited at the loop's
    // level: they never wait on its thread for the scan's batch journal. The plan is checked again
    // once it is had, when the protection check's state moved meanwhile. Empty without a store.
    QCoro::Task<WriteTurn> writeTurn(const Judged &judged) const;
    // The copy's own road (and a move's across volumes); the pending record's target follows the
    // name the copy finally took.
    QCoro::Task<void> _safeMoveCrossDrive(const StepRequest &request, OperationLog &pending, bool isCopy,
                                          std::optional<int64_t> &intentId);
    // Renames the proven temporary copy into place without replacing anything; answers where.
    using PlaceFunction = std::function<QString(const QString &temporary)>;
    // Copies source to the temporary name beside target, proves the copy's size and renames it
    // into place (by place when given), flushing the folder. Answers the copy's size when it
    // differed from the source's (nothing placed); an error is raised. Either way no temporary
    // copy is left.
    QCoro::Task<std::optional<qint64>> placeCopy(QString source, QString target, QString temporary,
                                                 PlaceFunction place = {});
    QCoro::Task<void> _copyWithRetry(QString source, QString target);
    // Puts the moved file back from target to source; across volumes under an intent. Answers
    // the copy's size when the copy back differed (nothing changed).
    QCoro::Task<std::optional<qint64>> moveBack(OperationLog record, std::optional<int64_t> &intentId);
    // Stores the intent when there is a repository to store it in.
    std::optional<int64_t> openIntent(FileIntent intent);
    void setIntentPhase(const std::optional<int64_t> &intentId, const QString &phase);
    QCoro::Task<void> _cleanupEmptySourceDirectory(QString sourcePath, const StepRequest &request);

    ActionExecutor &executor_;
    ProtectionCheck allowed_;
    CopyFunction copy_;
    IntentRepository *intents_;
    ProtectionStampReader stampOfAllowed_;
};

} // namespace quillmarsh
