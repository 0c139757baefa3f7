#include "services/actions/move_handler_mixin.h"

#include "core/bounded_json.h"
#include "core/error_text.h"
#include "core/off_loop.h"
#include "data/repositories/intent_repository.h"
#include "platform/file_copy.h"
#include "platform/file_facts.h"
#include "platform/file_identity.h"
#include "platform/file_removal.h"
#include "platform/file_system_error.h"
#include "platform/file_volume.h"
#include "platform/no_replace_rename.h"
#include "platform/path_rules.h"
#include "platform/symbolic_link.h"
#include "services/actions/action_debug.h"
#include "services/actions/action_error.h"
#include "services/actions/action_executor.h"
#include "services/actions/action_utils.h"
#include "services/actions/extraction_merge.h"
#include "services/actions/misc_handler_mixin.h"
#include "services/actions/recycle_bin_service.h"
#include "services/actions/scan_move_batch.h"
#include "services/actions/undo_intent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotimer.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>

namespace quillmarsh {

namespace {

constexpr const char *kTag = "MoveHandlerMixin";
constexpr int kCopyAttempts = 2;
constexpr int kCopyRetryPauseSeconds = 1;
const QString kArrow = QStringLiteral(" → ");

using Flag = McpExecutionConfirmations::Flag;

// What identifies the copy a step wrote: its size and modification time, kept in undoMeta so
// that the undo never deletes a file that merely took the copy's name later.
struct CopyStamp {
    int64_t size = 0;
    int64_t modifiedNs = 0;

    static std::optional<CopyStamp> of(const QString &path) {
        const std::optional<platform::FileFacts> facts = platform::readFileFacts(path);
        if (!facts) {
            return std::nullopt;
        }
        return CopyStamp{facts->size, facts->modifiedNs};
    }

    QString toUndoMeta() const {
        nlohmann::ordered_json meta{{"copySize", size}, {"copyModifiedNs", modifiedNs}};
        return QString::fromStdString(meta.dump());
    }

    static std::optional<CopyStamp> fromUndoMeta(const std::optional<QString> &undoMeta) {
        if (!undoMeta) {
            return std::nullopt;
        }
        const nlohmann::json meta = parseStoredJson(undoMeta->toStdString());
        if (!meta.is_object() || !meta.contains("copySize") || !meta.contains("copyModifiedNs") ||
            !meta["copySize"].is_number_integer() || !meta["copyModifiedNs"].is_number_integer()) {
            return std::nullopt;
        }
        return CopyStamp{meta["copySize"].get<int64_t>(), meta["copyModifiedNs"].get<int64_t>()};
    }

    friend bool operator==(const CopyStamp &, const CopyStamp &) = default;
};

QString successMessage(const std::optional<QString> &subPath, bool cleanEmpty) {
    QStringList entries;
    if (subPath && !subPath->isEmpty()) {
        entries << QStringLiteral("subPath=") + *subPath;
    }
    if (cleanEmpty) {
        entries << QStringLiteral("cleanEmpty=true");
    }
    return entries.join(QStringLiteral(", "));
}

void createFolder(const QString &folder) {
    if (!QDir().mkpath(folder)) {
        throw platform::FileSystemError(QStringLiteral("Cannot create folder ") + folder, EIO);
    }
}

// After a failed step (a full disk, say): the folder and those made on the way to it, from
// firstMade down, each only while empty.
void removeMadeFolders(const QString &folder, const QString &firstMade) {
    if (!firstMade.isEmpty() && QDir().rmdir(folder)) {
        extraction_merge::removeCreatedParents(folder, firstMade);
    }
}

// The rename, and only when the target's folder is missing, the folder and the rename again:
// a folder that exists costs nothing.
void renameIntoFolder(const QString &source, const QString &target) {
    try {
        platform::NoReplaceRename::rename(source, target);
        return;
    } catch (const platform::FileSystemError &error) {
        if (error.errorNumber() != ENOENT || QFileInfo(path_rules::parent(target)).isDir()) {
            throw;
        }
    }
    createFolder(path_rules::parent(target));
    platform::NoReplaceRename::rename(source, target);
}

// Whether a rename that never replaces lost its name to another run that took it since the step
// chose it, and the rename strategy lets the step take the next free "(n)" name instead. A folder
// of that name stays no conflict: the transfer fails.
bool lostNameToAnotherRun(const StepRequest &request, const QString &target, const platform::FileSystemError &error) {
    return request.action.conflictStrategy == ConflictResolution::rename && error.errorNumber() == EEXIST &&
           MiscHandlerMixin::fileEntryExists(target);
}

// The name the rename strategy gives the pending record's file in its target folder now: the
// file's own name, or the first free "(n)" form of it.
QString freeNameFor(const OperationLog &pending) {
    const QString ownName = FileUtilities::instance().truncatePath(path_rules::join(
        path_rules::parent(pending.targetPath.value_or(QString())), path_rules::baseName(pending.sourcePath)));
    return action_utils::firstFreeNumberedPath(ownName);
}

// Runs the attempt, which puts the file at the pending record's target without replacing
// anything, until it wins a name: each name lost to another run moves the record on to the next
// free one (movedOn is told of it). Parallel copies into one folder so each get a name of their own.
template <typename Attempt>
void takingFreeName(const StepRequest &request, OperationLog &pending, Attempt attempt,
                    const std::function<void()> &movedOn = {}) {
    for (;;) {
        try {
            attempt();
            return;
        } catch (const platform::FileSystemError &error) {
            if (!lostNameToAnotherRun(request, pending.targetPath.value_or(QString()), error)) {
                throw;
            }
        }
        pending.targetPath = freeNameFor(pending);
        if (movedOn) {
            movedOn();
        }
    }
}

using EntryKind = platform::PathEntry::Kind;

// Whether the target is the source file: by the statuses already read, a link at the target
// followed.
bool namesSameFile(const std::optional<platform::FileFacts> &source, const QString &given, const QString &target,
                   const platform::PathEntry &entry) {
    if (entry.kind == EntryKind::missing) {
        return false;
    }
    if (source && entry.kind != EntryKind::link) {
        return entry.device == source->device && entry.inode == source->inode;
    }
    return source ? platform::FileIdentity::isFile(target, source->device, source->inode)
                  : platform::FileIdentity::isSameFile(given, target);
}

// Whether the target lands on the device: by its entry when it is there as itself, else by its
// folder when it is opened, or its nearest existing folder (what a link leads to for a link).
bool landsOnDevice(const QString &target, const platform::PathEntry &entry, uint64_t device,
                   const platform::OpenedFolder *folder) {
    if (entry.kind == EntryKind::folder || entry.kind == EntryKind::other) {
        return entry.device == device;
    }
    if (entry.kind == EntryKind::missing && folder) {
        return folder->device() == device;
    }
    const QString from = entry.kind == EntryKind::missing ? path_rules::parent(target) : target;
    return platform::FileVolume::isOnDevice(from, device);
}

// A link moves as itself, the way mv does: the same link text at the target, never a copy
// of what it leads to.
void moveLinkAcross(const QString &source, const QString &target) {
    platform::SymbolicLink::recreate(source, target);
    try {
        platform::removeFile(source);
    } catch (...) {
        platform::removeFile(target);
        throw;
    }
}

// The intent of moving or copying the pending record's file under a temporary name.
FileIntent intentOf(const OperationLog &pending, const char *kind, const QString &temporary,
                    const std::optional<QString> &uid) {
    FileIntent intent;
    intent.kind = QString::fromLatin1(kind);
    intent.phase = QString::fromLatin1(FileIntent::kCopying);
    intent.sourcePath = pending.sourcePath;
    intent.targetPath = pending.targetPath.value_or(QString());
    intent.temporaryPath = temporary;
    intent.uid = uid;
    intent.ruleName = pending.ruleName;
    intent.ruleUuid = pending.ruleUuid;
    intent.message = pending.message;
    intent.taskId = pending.taskId;
    return intent;
}

// The copy is in place: the original goes. One that cannot go stays the only file, and the copy
// goes instead.
void removeOriginal(const QString &original, const QString &copy) {
    try {
        platform::removeFile(original);
    } catch (...) {
        QFile::remove(copy);
        throw;
    }
}

QString temporaryBeside(const QString &target) {
    return action_utils::ownTemporaryPath(path_rules::parent(target), QStringLiteral("part"));
}

// A target the protection check refuses: the move does nothing, and leaves the refusal to its chain.
class ProtectedTarget : public ActionError {
public:
    using ActionError::ActionError;
};

enum class TargetPart { folder, file };

// The refusal of a plan's folder or first choice by the protection check. The check is awaited
// right where it is needed: a coroutine of its own, awaited from the move, left its frame unfreed
// after every move in this build (GCC 12, QCoro 0.8), which LeakSanitizer found.
[[noreturn]] void refuseTarget(const QString &path, TargetPart part) {
    throw ProtectedTarget((part == TargetPart::folder
                               ? QStringLiteral("Watchdog blocked: target path is system-protected - ")
                               : QStringLiteral("Watchdog blocked: target file is system-protected - ")) +
                          path);
}

} // namespace

MoveHandlerMixin::MoveHandlerMixin(ActionExecutor &executor, ProtectionCheck allowed, CopyFunction copy,
                                   IntentRepository *intents, ProtectionStampReader stampOfAllowed)
    : executor_(executor), allowed_(std::move(allowed)),
      copy_(copy ? std::move(copy) : CopyFunction(&platform::FileCopy::copyFlushed)), intents_(intents),
      stampOfAllowed_(std::move(stampOfAllowed)) {}

std::optional<int64_t> MoveHandlerMixin::openIntent(FileIntent intent) {
    if (!intents_) {
        return std::nullopt;
    }
    return intents_->open(intent);
}

void MoveHandlerMixin::setIntentPhase(const std::optional<int64_t> &intentId, const QString &phase) {
    if (intents_ && intentId) {
        intents_->setPhase(*intentId, phase);
    }
}

QList<ActionType> MoveHandlerMixin::stepTypes() const {
    return {ActionType::moveFile, ActionType::copyFile};
}

QList<ActionType> MoveHandlerMixin::undoTypes() const {
    return stepTypes();
}

ActionResult MoveHandlerMixin::project(const StepRequest &request) const {
    return ActionResult::done(
        action_utils::buildDryRunTargetPath(request.path, request.action, request.params).value_or(request.path));
}

QCoro::Task<StepPlan> MoveHandlerMixin::plan(StepRequest request) const {
    const TransferPlan transfer = co_await planTransfer(std::move(request));
    co_return transfer.step;
}

QCoro::Task<MoveHandlerMixin::TransferPlan> MoveHandlerMixin::planTransfer(StepRequest request,
                                                                           ScanMoveBatch *batch, TargetLook look) {
    const QString given = request.path;
    TransferPlan plan;
    plan.step = StepPlan::stays(given);
    const std::optional<QString> destination = stringOrNull(request.action.destination);
    if (!destination) {
        plan.step.noChange = true;
        co_return plan;
    }
    const bool isCopy = request.action.type == ActionType::copyFile;
    const MoveCopyParams params = MoveCopyParams::read(request.params, isCopy);
    const action_utils::SubPathTarget into = action_utils::resolveSubPathTarget(*destination, params.subPath, given);
    plan.folder = into.folder;
    plan.subPath = into.subPath;
    plan.cleanEmpty = params.cleanEmpty;
    const QString wanted = path_rules::join(into.folder, path_rules::baseName(given));
    plan.firstChoice = FileUtilities::instance().truncatePath(wanted);
    if (plan.firstChoice != wanted) {
        actionDebug(kTag, QStringLiteral("Path too long, truncated: ") + wanted + QStringLiteral(" -> ") +
                              plan.firstChoice);
    }
    plan.step.target = plan.firstChoice;
    if (look == TargetLook::byRename) {
        plan.renameDecides = true;
        plan.step.noChange = path_rules::equals(plan.firstChoice, given);
        plan.step.resultPath = plan.step.target;
        co_return plan;
    }
    // The source's status as the chain read it; one query here otherwise.
    const std::optional<platform::FileFacts> source =
        request.file ? request.file->status() : platform::readFileFacts(given);
    // The target's entry, read once for the three questions below. A batched move reads none: its
    // rename never replaces, so a name that is taken fails it and the file goes its own road,
    // which reads the entry and decides as below.
    plan.destination = batch ? batch->destination(path_rules::parent(plan.firstChoice)) : nullptr;
    const platform::PathEntry existing =
        plan.destination ? platform::PathEntry() : platform::FileIdentity::entryOf(plan.firstChoice);
    // Already there: the same text, or the same file under another spelling.
    if (path_rules::equals(plan.firstChoice, given) || namesSameFile(source, given, plan.firstChoice, existing)) {
        plan.step.noChange = true;
        co_return plan;
    }
    // A source not on disk yet (a name an earlier step gives, in a preview) counts by its folder.
    plan.step.crossVolume = source ? !landsOnDevice(plan.firstChoice, existing, source->device, plan.destination)
                                   : _isCrossDrive(given, plan.firstChoice);
    // As MiscHandlerMixin::fileEntryExists answers: a link or anything but a folder.
    const bool taken = existing.kind == EntryKind::link || existing.kind == EntryKind::other;
    if (taken) {
        const MiscHandlerMixin::ConflictDecision decision =
            co_await MiscHandlerMixin::planConflict(plan.firstChoice, request.action.conflictStrategy);
        plan.step.conflict = decision.outcome;
        if (!decision.path) {
            plan.step.noChange = true;
            co_return plan;
        }
        plan.step.target = decision.path;
    }
    plan.step.resultPath = plan.step.target;
    co_return plan;
}

std::unique_ptr<ScanMoveBatch> MoveHandlerMixin::startScanBatch() {
    return intents_ ? std::make_unique<ScanMoveBatch>(executor_, *intents_) : nullptr;
}

QCoro::Task<std::optional<BatchedMove>> MoveHandlerMixin::planBatched(StepRequest request,
                                                                      ScanMoveBatch &batch) const {
    const std::optional<platform::FileFacts> source = request.file ? request.file->status() : std::nullopt;
    if (!intents_ || request.action.type != ActionType::moveFile || !source) {
        co_return std::nullopt;
    }
    const TransferPlan plan = co_await planTransfer(request, &batch);
    const bool renameOnly = plan.step.target && !plan.step.noChange && !plan.step.crossVolume && !plan.cleanEmpty;
    const platform::OpenedFolder *destination = plan.destination;
    if (!renameOnly || !destination) {
        co_return std::nullopt;
    }
    if (!batch.isAllowedFolder(plan.folder)) {
        // Awaited one by one: GCC 12 fails on a co_await inside "&&".
        const bool folderAllowed = co_await allowed_(plan.folder);
        if (!folderAllowed) {
            co_return std::nullopt;
        }
        batch.noteAllowedFolder(plan.folder);
    }
    bool fileAllowed = false;
    if (batch.targetCheck()) {
        fileAllowed = batch.targetCheck()(plan.firstChoice, *destination);
    } else {
        fileAllowed = co_await allowed_(plan.firstChoice);
    }
    if (!fileAllowed) {
        co_return std::nullopt;
    }
    BatchedMove move{request.record(ActionType::moveFile), source->device, source->inode};
    move.record.targetPath = plan.step.target;
    if (const QString message = successMessage(plan.subPath, false); !message.isEmpty()) {
        move.record.message = message;
    }
    if (!move.record.uid || move.record.uid->isEmpty()) {
        move.record.uid = request.context.uid();
    }
    co_return move;
}

QCoro::Task<ActionResult> MoveHandlerMixin::runStep(StepRequest request) {
    const bool isCopy = request.action.type == ActionType::copyFile;
    const QString resultPath = co_await handleMove(std::move(request), isCopy);
    co_return ActionResult::done(resultPath);
}

QCoro::Task<UndoResult> MoveHandlerMixin::undo(OperationLog record) {
    // An if, not "?:": GCC 12 miscompiles a co_await inside a conditional expression.
    if (record.actionType == ActionType::copyFile) {
        const UndoResult result = co_await undoCopy(std::move(record));
        co_return result;
    }
    const UndoResult result = co_await undoMove(std::move(record));
    co_return result;
}

std::optional<QString> MoveHandlerMixin::copyUndoMeta(const QString &copy) {
    const std::optional<CopyStamp> stamp = CopyStamp::of(copy);
    if (!stamp) {
        return std::nullopt;
    }
    return stamp->toUndoMeta();
}

QString MoveHandlerMixin::undidMoveMessage(const QString &source) {
    return QStringLiteral("Undid move: ") + path_rules::baseName(source);
}

bool MoveHandlerMixin::_isCrossDrive(const QString &source, const QString &target) {
    return !platform::FileVolume::isSameVolume(source, target);
}

bool MoveHandlerMixin::_verifyFile(const QString &source, const QString &target) {
    const QFileInfo sourceInfo(source);
    const QFileInfo targetInfo(target);
    if (!sourceInfo.isFile() || !targetInfo.isFile()) {
        actionDebug(kTag, QStringLiteral("File verification exception: cannot read ") +
                              (sourceInfo.isFile() ? target : source));
        return false;
    }
    if (sourceInfo.size() != targetInfo.size()) {
        actionDebug(kTag, QStringLiteral("File size mismatch: source=%1, target=%2")
                              .arg(sourceInfo.size())
                              .arg(targetInfo.size()));
        return false;
    }
    return true;
}

QCoro::Task<QString> MoveHandlerMixin::handleMove(StepRequest request, bool isCopy) {
    // Most moves go to a free name on the same volume: they are tried first without reading the
    // target. A try whose rename fails leaves nothing behind and the move reads the target.
    if (!isCopy) {
        const TransferPlan firstTry = co_await planTransfer(request, nullptr, TargetLook::byRename);
        const std::optional<QString> placed = co_await carryOut(request, firstTry, false);
        if (placed) {
            co_return *placed;
        }
    }
    const TransferPlan plan = co_await planTransfer(request);
    const std::optional<QString> placed = co_await carryOut(request, plan, isCopy);
    co_return *placed;
}

QCoro::Task<std::optional<QString>> MoveHandlerMixin::carryOut(const StepRequest &request, const TransferPlan &plan,
                                                               bool isCopy) {
    const QString given = request.path;
    if (!plan.step.target) {
        co_return given;
    }
    // Read before the check: a state that moves while it is asked sends the move to be checked again.
    const Judged judged{plan, stampOfAllowed_ ? stampOfAllowed_() : 0};
    if (!co_await allowed_(plan.folder)) {
        refuseTarget(plan.folder, TargetPart::folder);
    }
    if (!co_await allowed_(plan.firstChoice)) {
        refuseTarget(plan.firstChoice, TargetPart::file);
    }
    if (plan.step.noChange && plan.step.conflict == ConflictOutcome::none) {
        co_return given;
    }
    const bool crossDrive = plan.step.crossVolume;
    if (crossDrive && !isCopy) {
        request.context.mcpConfirmations().require(Flag::allowCrossVolume,
                                                   QStringLiteral("cross-volume move"));
    }
    if (plan.step.conflict == ConflictOutcome::overwrite) {
        request.context.mcpConfirmations().require(Flag::allowOverwrite, QStringLiteral("overwrite"));
        co_await MiscHandlerMixin::clearForOverwrite(plan.firstChoice, request.context);
    }
    if (plan.step.noChange) {
        co_return given;
    }
    const QString target = *plan.step.target;
    const action_utils::SubPathTarget into{plan.folder, plan.subPath};
    const bool cleanEmpty = plan.cleanEmpty;
    // A same-volume move creates the folder only when its rename finds it missing.
    QString firstMadeFolder;
    if (crossDrive || isCopy) {
        firstMadeFolder = extraction_merge::firstMissingAncestor(into.folder);
        createFolder(into.folder);
    }
    actionDebug(kTag, [&] {
        return QStringLiteral("Safe-Move: ") +
               (crossDrive ? QStringLiteral("cross-drive") : QStringLiteral("same-drive")) +
               QStringLiteral(" - ") + given + kArrow + target;
    });

    const ActionType type = isCopy ? ActionType::copyFile : ActionType::moveFile;
    OperationLog record = request.record(type);
    record.targetPath = target;
    // Where the file landed: the planned name, or a later free one when another run took it.
    QString placed = target;
    if (const QString message = successMessage(into.subPath, cleanEmpty); !message.isEmpty()) {
        record.message = message;
    }
    std::optional<int64_t> intentId;
    std::exception_ptr failure;
    try {
        if (!plan.renameDecides) {
            co_await transfer(request, record, isCopy, crossDrive, intentId, judged);
        } else if (!co_await renamedIfFree(request, record, intentId, judged)) {
            co_return std::nullopt;
        }
        placed = record.targetPath.value_or(target);
        executor_.recordFingerprint(placed);
        // A record stored ahead of its rename only hands on its id here.
        record.intentId = intentId;
        if (isCopy) {
            record.undoMeta = copyUndoMeta(placed);
        }
        request.log(record);
        if (cleanEmpty) {
            co_await _cleanupEmptySourceDirectory(given, request);
        }
    } catch (const ProtectedTarget &) {
        // Refused after a wait as it would have been before it: nothing was done.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = errorText(failure);
        actionDebug(kTag, QStringLiteral("Safe-Move failed: ") + text +
                              QStringLiteral(", source file preserved: ") + given);
        removeMadeFolders(into.folder, firstMadeFolder);
        OperationLog failed = request.record(type);
        failed.targetPath = target;
        failed.intentId = intentId;
        request.logFailed(failed, text, QStringLiteral("Move/copy file failed"));
        std::rethrow_exception(failure);
    }
    co_return placed;
}

QCoro::Task<void> MoveHandlerMixin::transfer(const StepRequest &request, OperationLog &pending, bool isCopy,
                                             bool crossDrive, std::optional<int64_t> &intentId,
                                             const Judged &judged) {
    if (crossDrive || isCopy) {
        co_await _safeMoveCrossDrive(request, pending, isCopy, intentId);
        co_return;
    }
    try {
        const WriteTurn turn = co_await writeTurn(judged);
        takingFreeName(request, pending, [&] { renameRecorded(request, pending, intentId, &renameIntoFolder); });
        co_return;
    } catch (const platform::FileSystemError &error) {
        // One device number yet two mounts (a bind mount): the rename is the last to know.
        if (error.errorNumber() != EXDEV) {
            throw;
        }
    }
    request.context.mcpConfirmations().require(Flag::allowCrossVolume, QStringLiteral("cross-volume move"));
    co_await _safeMoveCrossDrive(request, pending, false, intentId);
}

QCoro::Task<bool> MoveHandlerMixin::renamedIfFree(const StepRequest &request, OperationLog &pending,
                                                  std::optional<int64_t> &intentId, const Judged &judged) {
    const WriteTurn turn = co_await writeTurn(judged);
    try {
        renameRecorded(request, pending, intentId, &platform::NoReplaceRename::rename);
        co_return true;
    } catch (const platform::FileSystemError &) {
        co_return false;
    }
}

QCoro::Task<WriteTurn> MoveHandlerMixin::writeTurn(const Judged &judged) const {
    if (!intents_) {
        co_return WriteTurn();
    }
    QCoro::Task<WriteTurn> waiting = intents_->store().awaitWriteTurn();
    // A turn had at once let nothing else run while the move asked for it.
    const bool waited = !waiting.isReady();
    WriteTurn turn = co_await waiting;
    // A rule answered while the move waited (a batch journal held the store) is in force for it.
    if (stampOfAllowed_ ? stampOfAllowed_() != judged.stamp : waited) {
        if (!co_await allowed_(judged.plan.folder)) {
            refuseTarget(judged.plan.folder, TargetPart::folder);
        }
        if (!co_await allowed_(judged.plan.firstChoice)) {
            refuseTarget(judged.plan.firstChoice, TargetPart::file);
        }
    }
    co_return turn;
}

void MoveHandlerMixin::renameRecorded(const StepRequest &request, OperationLog &pending,
                                      std::optional<int64_t> &intentId, RenameFunction rename) {
    const QString source = pending.sourcePath;
    const QString target = pending.targetPath.value_or(QString());
    if (!intents_) {
        rename(source, target);
        return;
    }
    // The rename is one step and so is its record: both are stored with the intent ahead of it,
    // and the intent goes with the next write. A run cut short leaves the intent, which the
    // recovery pass settles from the two paths.
    FileIntent renaming = intentOf(pending, FileIntent::kMove, QString(), request.context.uid());
    renaming.phase = QString::fromLatin1(FileIntent::kRenaming);
    if (!pending.uid || pending.uid->isEmpty()) {
        pending.uid = request.context.uid();
    }
    intentId = intents_->openWithRecord(renaming, pending);
    try {
        rename(source, target);
    } catch (...) {
        // The rename's own failure is the answer, whether or not the store takes the withdrawal now.
        intents_->withdrawOrLater(*intentId, pending.id);
        intentId.reset();
        pending.id = kAutoAssignId;
        pending.storedAhead = false;
        throw;
    }
    intents_->closeWithNextWrite(*intentId);
    intentId.reset();
}

QCoro::Task<void> MoveHandlerMixin::_safeMoveCrossDrive(const StepRequest &request, OperationLog &pending,
                                                        bool isCopy, std::optional<int64_t> &intentId) {
    const QString source = pending.sourcePath;
    const QString target = pending.targetPath.value_or(QString());
    // A link moves as itself, recreated at the target: no temporary copy.
    const bool isLink = !isCopy && platform::SymbolicLink::isLink(source);
    const QString temporary = isLink ? QString() : temporaryBeside(target);
    intentId = openIntent(
        intentOf(pending, isCopy ? FileIntent::kCopy : FileIntent::kMove, temporary, request.context.uid()));
    if (isLink) {
        moveLinkAcross(source, target);
        co_return;
    }
    // The intent names the new target before the copy takes it, for a run cut short.
    const auto namedInIntent = [this, &pending, &intentId] {
        if (intents_ && intentId) {
            intents_->setTarget(*intentId, pending.targetPath.value_or(QString()));
        }
    };
    const PlaceFunction place = [&request, &pending, &namedInIntent](const QString &copy) {
        takingFreeName(
            request, pending,
            [&] { platform::NoReplaceRename::rename(copy, pending.targetPath.value_or(QString())); },
            namedInIntent);
        return pending.targetPath.value_or(QString());
    };
    const std::optional<qint64> mismatch = co_await placeCopy(source, target, temporary, place);
    if (mismatch) {
        throw ActionError(QStringLiteral("Safe-Move verification failed: file size or hash mismatch"));
    }
    if (isCopy) {
        co_return;
    }
    setIntentPhase(intentId, QString::fromLatin1(FileIntent::kPlaced));
    removeOriginal(source, pending.targetPath.value_or(target));
}

QCoro::Task<std::optional<qint64>> MoveHandlerMixin::placeCopy(QString source, QString target,
                                                               QString temporary, PlaceFunction place) {
    std::optional<qint64> mismatch;
    try {
        co_await _copyWithRetry(source, temporary);
        if (_verifyFile(source, temporary)) {
            if (place) {
                target = place(temporary);
            } else {
                platform::NoReplaceRename::rename(temporary, target);
            }
        } else {
            mismatch = QFileInfo(temporary).size();
        }
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    if (mismatch) {
        QFile::remove(temporary);
        co_return mismatch;
    }
    try {
        // The new name reaches the disk before anyone may remove the source.
        platform::FileCopy::flushFolder(path_rules::parent(target));
    } catch (...) {
        QFile::remove(target);
        throw;
    }
    co_return std::nullopt;
}

QCoro::Task<void> MoveHandlerMixin::_copyWithRetry(QString source, QString target) {
    for (int attempt = 1;; ++attempt) {
        QString failure;
        try {
            // Named before the co_await: GCC 12 destroys a closure built inside one twice.
            const auto copy = [this, &source, &target] { copy_(source, target); };
            co_await runOffLoop(copy);
            actionDebug(
                kTag,
                QStringLiteral("File copy succeeded (attempt %1/%2): ").arg(attempt).arg(kCopyAttempts) +
                    target);
            co_return;
        } catch (const std::exception &error) {
            if (attempt == kCopyAttempts) {
                actionDebug(kTag, QStringLiteral("File copy ultimately failed (attempt %1/%2): ")
                                          .arg(attempt)
                                          .arg(kCopyAttempts) +
                                      QString::fromUtf8(error.what()));
                throw;
            }
            failure = QString::fromUtf8(error.what());
        }
        actionDebug(kTag, QStringLiteral("File copy failed, retrying in %1s (attempt %2/%3): ")
                                  .arg(kCopyRetryPauseSeconds)
                                  .arg(attempt)
                                  .arg(kCopyAttempts) +
                              failure);
        co_await QCoro::sleepFor(std::chrono::seconds(kCopyRetryPauseSeconds));
    }
}

QCoro::Task<void> MoveHandlerMixin::_cleanupEmptySourceDirectory(QString sourcePath,
                                                                 const StepRequest &request) {
    const QString folder = path_rules::parent(sourcePath);
    if (folder.isEmpty() || folder == QStringLiteral("/") || folder == QStringLiteral(".")) {
        co_return;
    }
    if (!co_await allowed_(folder)) {
        actionDebug(kTag, QStringLiteral("cleanEmpty skipped protected directory: ") + folder);
        co_return;
    }
    if (!QFileInfo(folder).isDir()) {
        co_return;
    }
    OperationLog record = request.record(ActionType::vacuumDir);
    record.sourcePath = folder;
    try {
        if (!co_await action_utils::isDirectoryEmpty(folder)) {
            actionDebug(kTag, QStringLiteral("cleanEmpty skipped, directory not empty: ") + folder);
            co_return;
        }
        platform::removeEmptyFolder(folder);
        record.message = QStringLiteral("cleanEmpty deleted empty directory: ") + folder;
    } catch (const std::exception &error) {
        actionDebug(kTag, QStringLiteral("cleanEmpty cleanup failed: ") + QString::fromUtf8(error.what()));
        request.logFailed(record, errorText(error), QStringLiteral("cleanEmpty failed to clean empty directory"));
        co_return;
    }
    request.log(record);
}

QCoro::Task<UndoResult> MoveHandlerMixin::undoMove(OperationLog record) {
    const QString target = record.targetPath.value_or(QString());
    const QString source = record.sourcePath;
    if (target.isEmpty()) {
        co_return UndoResult::failed(QStringLiteral("Target path is empty"));
    }
    if (!QFileInfo(target).isFile()) {
        co_return UndoResult::failed(QStringLiteral("Target file does not exist: ") + target);
    }
    if (MiscHandlerMixin::fileEntryExists(source)) {
        co_return UndoResult::failed(QStringLiteral("Source path already has a file: ") + source);
    }
    const qint64 size = QFileInfo(target).size();
    std::optional<int64_t> intentId;
    std::optional<UndoResult> outcome;
    try {
        const std::optional<qint64> mismatch = co_await moveBack(record, intentId);
        const QFileInfo restored(source);
        if (!mismatch && !restored.isFile()) {
            outcome = UndoResult::failed(
                QStringLiteral("Undo failed: source file not restored to expected location"));
        } else if (mismatch || restored.size() != size) {
            outcome = UndoResult::failed(
                QStringLiteral("Undo failed: file size mismatch (original: %1, current: %2)")
                    .arg(size)
                    .arg(mismatch.value_or(restored.size())));
        } else {
            if (QFileInfo::exists(target)) {
                actionDebug(kTag, QStringLiteral("Warning: target file still exists after undo: ") + target);
            }
            actionDebug(kTag, QStringLiteral("Undo move: ") + target + kArrow + source +
                                  QStringLiteral(" (size: %1 bytes)").arg(size));
            outcome = UndoResult::succeeded(undidMoveMessage(source), source);
        }
    } catch (const std::exception &error) {
        outcome = UndoResult::failed(QStringLiteral("Undo move failed: ") + errorText(error));
    }
    if (intents_ && intentId) {
        // The record says "undone" in the transaction that closes the intent, or the intent just goes.
        if (outcome->success) {
            intents_->closeUndone(*intentId, record.id,
                                  OperationLog::undoneMessage(record.actionType, outcome->resultMessage));
        } else {
            intents_->close(*intentId);
        }
    }
    co_return *outcome;
}

QCoro::Task<std::optional<qint64>> MoveHandlerMixin::moveBack(OperationLog record,
                                                              std::optional<int64_t> &intentId) {
    const QString target = record.targetPath.value_or(QString());
    const QString source = record.sourcePath;
    const bool crossDrive = _isCrossDrive(target, source);
    FileIntent intent;
    intent.kind = QString::fromLatin1(FileIntent::kUndoMove);
    intent.phase = QString::fromLatin1(FileIntent::kCopying);
    intent.sourcePath = target;
    intent.targetPath = source;
    intent.temporaryPath = crossDrive ? temporaryBeside(source) : QString();
    intent.uid = record.uid;
    intent.logId = record.id;
    intentId = openIntent(intent);
    if (!crossDrive) {
        platform::NoReplaceRename::rename(target, source);
        co_return std::nullopt;
    }
    // Copy, prove, and only then give up the target; a bad copy goes, the target stays.
    const std::optional<qint64> mismatch = co_await placeCopy(target, source, intent.temporaryPath);
    if (mismatch) {
        co_return mismatch;
    }
    setIntentPhase(intentId, QString::fromLatin1(FileIntent::kPlaced));
    removeOriginal(target, source);
    co_return std::nullopt;
}

QCoro::Task<UndoResult> MoveHandlerMixin::undoCopy(OperationLog record) {
    const QString target = record.targetPath.value_or(QString());
    if (target.isEmpty()) {
        co_return UndoResult::failed(QStringLiteral("Target path is empty"));
    }
    if (!QFileInfo(target).isFile()) {
        co_return UndoResult::failed(QStringLiteral("Copied file does not exist: ") + target);
    }
    const std::optional<CopyStamp> written = CopyStamp::fromUndoMeta(record.undoMeta);
    if (!written) {
        co_return UndoResult::failed(QStringLiteral("Cannot confirm the file is still the copy, kept: ") +
                                     target);
    }
    if (CopyStamp::of(target) != written) {
        co_return UndoResult::failed(QStringLiteral("File has changed since it was copied, kept: ") + target);
    }
    UndoIntent intent(intents_, record, FileIntent::kUndoCopy, target, QString());
    const std::unique_ptr<RecycleBinService> service = RecycleBinServiceFactory::getService();
    bool trashed = false;
    try {
        auto trashing = service->moveToRecycleBin(target);
        trashed = co_await std::move(trashing);
    } catch (const std::exception &error) {
        intent.close(UndoResult::failed(errorText(error)));
        throw;
    }
    if (!trashed) {
        intent.close(UndoResult::failed(QString()));
        throw ActionError(QStringLiteral("Failed to move to recycle bin"));
    }
    actionDebug(kTag, QStringLiteral("Undo copy: deleted ") + target);
    co_return intent.close(UndoResult::succeeded(deletedCopyMessage(target)));
}

QString MoveHandlerMixin::deletedCopyMessage(const QString &copy) {
    return QStringLiteral("Deleted copy: ") + path_rules::baseName(copy);
}

} // namespace quillmarsh
