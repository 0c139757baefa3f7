/*
 * Runs the delete and compress steps, predicts both without changing the disk, and undoes a
 * compression. runStep, plan and project branch on the action type; a compression goes through
 * handleCompress, writeArchive and placeArchive, so the zip grows under a temporary name and gets
 * its real name by a rename that never replaces. The message handleCompress logs is also input:
 * undoCompress searches it for the cleanup token to decide whether the original has to be
 * unpacked. With an intent repository, the intent is opened before the temporary file is written,
 * and its id reaches the record through an out parameter.
 */
#include "services/actions/delete_compress_handler_mixin.h"

#include "core/error_text.h"
#include "core/off_loop.h"
#include "data/repositories/intent_repository.h"
#include "platform/error_description.h"
#include "platform/file_removal.h"
#include "platform/file_system_error.h"
#include "platform/folder_listing.h"
#include "platform/no_replace_rename.h"
#include "platform/path_rules.h"
#include "platform/zip_reader.h"
#include "platform/zip_writer.h"
#include "services/actions/action_debug.h"
#include "services/actions/action_error.h"
#include "services/actions/action_executor.h"
#include "services/actions/action_utils.h"
#include "services/actions/archive_helper.h"
#include "services/actions/permanent_delete.h"
#include "services/actions/protection_gate.h"
#include "services/actions/recycle_bin_service.h"
#include "services/actions/undo_intent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace quillmarsh {

namespace {

constexpr const char *kTag = "ActionExecutor";
// Counts retries, not tries: placeArchive gives up when attempt, which starts at 0, reaches 100,
// so a name that is taken every time costs 101 renames.
constexpr int kRenameAttempts = 100;
const QString kZip = QStringLiteral("zip");

using Flag = McpExecutionConfirmations::Flag;

// Something at the path, a dangling link included.
bool entryExists(const QString &path) {
    const QFileInfo info(path);
    // QFileInfo::exists follows links and answers false when the target is gone, so isSymLink has
    // to catch that case.
    return info.exists() || info.isSymLink();
}

// Writes the safe file entries of an archive into folder, never replacing a file; on any failure
// the files written so far are removed again and the error passes on.
void restoreEntries(const QString &archivePath, const QString &folder) {
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly)) {
        throw ActionError(QStringLiteral("Cannot read archive: ") + archivePath);
    }
    const platform::ZipReader reader(archive.readAll());
    // One byte budget serves the whole archive: it is set from the packed size, and each copyTo
    // gets what the entries before it left. With a budget of 1000, an entry for which copyTo
    // answers 400 leaves 600 for the next.
    int64_t budget = ArchiveHelper::byteLimitFor(archive.size());
    QStringList written;
    try {
        for (const platform::ZipEntry &entry : reader.entries()) {
            if (entry.kind == platform::ZipEntry::Kind::link ||
                !action_utils::isPathSafeForExtraction(entry.name, folder)) {
                actionWarning(kTag, QStringLiteral("Undo compress: unsafe file path detected, skipped: ") +
                                        entry.name);
                continue;
            }
            const QString target = path_rules::join(folder, entry.name);
            QFile out(target);
            // NewOnly makes open fail on a name that already exists, and a path joins `written`
            // only after that open. The clean-up below therefore removes files this call created
            // and no others.
            if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                throw ActionError(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
            }
            written.append(target);
            budget -= reader.copyTo(entry, out, budget);
            // Flushed here, while an error can still be raised, because the QFile destructor has
            // no way to report a write that fails as it closes the file.
            platform::flushWhole(out, QStringLiteral("Cannot write ") + target);
        }
    } catch (...) {
        // `out` has left its scope by the time this handler runs, so a half-written file is closed
        // before it is removed.
        for (const QString &path : written) {
            QFile::remove(path);
        }
        throw;
    }
}

} // namespace

DeleteCompressHandlerMixin::DeleteCompressHandlerMixin(ActionExecutor &executor, ProtectionCheck allowed,
                                                       IntentRepository *intents)
    : executor_(executor), allowed_(std::move(allowed)), intents_(intents) {}

// Does nothing without a repository or without an id, so the failure paths can call it without
// checking first.
void DeleteCompressHandlerMixin::closeIntent(const std::optional<int64_t> &intentId) {
    if (intents_ && intentId) {
        intents_->close(*intentId);
    }
}

QList<ActionType> DeleteCompressHandlerMixin::stepTypes() const {
    return {ActionType::deleteFile, ActionType::compress};
}

// Deletion is not listed: this group offers no undo for it, whether the file went to the recycle
// bin or for good.
QList<ActionType> DeleteCompressHandlerMixin::undoTypes() const {
    return {ActionType::compress};
}

// Answers the path the step would leave: none for a deletion, and for a compression the name that
// is free at this moment. placeArchive looks the name up again just before the rename, so the real
// run can end on another one.
ActionResult DeleteCompressHandlerMixin::project(const StepRequest &request) const {
    if (request.action.type == ActionType::deleteFile) {
        return ActionResult::done(std::nullopt);
    }
    return ActionResult::done(_resolveCompressConflict(action_utils::buildCompressTargetPath(request.path)));
}

QCoro::Task<StepPlan> DeleteCompressHandlerMixin::plan(StepRequest request) const {
    if (request.action.type == ActionType::deleteFile) {
        co_return StepPlan::removes();
    }
    const QString wanted = action_utils::buildCompressTargetPath(request.path);
    StepPlan plan;
    plan.target = _resolveCompressConflict(wanted);
    plan.resultPath = plan.target;
    // A free path comes back unchanged, so a difference means the wanted name is taken. If
    // report.zip exists, the plan gives the numbered name as both target and result and marks the
    // conflict as numbered.
    if (*plan.target != wanted) {
        plan.conflict = ConflictOutcome::numbered;
    }
    co_return plan;
}

QCoro::Task<ActionResult> DeleteCompressHandlerMixin::runStep(StepRequest request) {
    if (request.action.type == ActionType::deleteFile) {
        auto deleting = handleDelete(std::move(request));
        co_await std::move(deleting);
        co_return ActionResult::done(std::nullopt);
    }
    auto compressing = handleCompress(std::move(request));
    const QString archive = co_await std::move(compressing);
    co_return ActionResult::done(archive);
}

QCoro::Task<UndoResult> DeleteCompressHandlerMixin::undo(OperationLog record) {
    auto undoing = undoCompress(std::move(record));
    co_return co_await std::move(undoing);
}

// Asks for the confirmations before it deletes: allowDestructive in both cases,
// allowPermanentDelete as well for a permanent deletion. The record is logged after the deletion
// has returned, so an exception leaves here without a record.
QCoro::Task<void> DeleteCompressHandlerMixin::handleDelete(StepRequest request) {
    const McpExecutionConfirmations &granted = request.context.mcpConfirmations();
    granted.require(Flag::allowDestructive, QStringLiteral("delete action"));
    OperationLog record = request.record(ActionType::deleteFile);
    if (DeleteParams::read(request.params).permanent) {
        granted.require(Flag::allowPermanentDelete, QStringLiteral("permanent delete"));
        const QString path = request.path;
        auto permanentDeletion = runOffLoop([path] { deleteForGood(path); });
        co_await std::move(permanentDeletion);
        record.message = QStringLiteral("Permanent delete");
    } else {
        // A missing fallback grant does not stop the step here; it is passed to moveToRecycleBin,
        // whose answer picks the logged message: true for the recycle bin, false for a file that
        // was deleted permanently instead.
        auto trashing = moveToRecycleBin(request.path, granted.allow_recycle_fallback);
        const bool trashed = co_await std::move(trashing);
        record.message = trashed ? QStringLiteral("Moved to recycle bin")
                                 : QStringLiteral("Recycle bin failed, permanently deleted");
    }
    request.log(record);
}

QString DeleteCompressHandlerMixin::_resolveCompressConflict(const QString &archivePath) {
    return action_utils::firstFreeNumberedPath(archivePath);
}

// undoCompress looks for the exact text cleanup=true in this message, so the token must stay the
// same in both places. A request for rar with cleanup gives `legacyFormat=rar, format=zip,
// cleanup=true`; a request for zip without cleanup gives `format=zip`.
QString DeleteCompressHandlerMixin::_buildCompressLogMessage(bool cleanup, const QString &format,
                                                             const std::optional<QString> &requestedFormat) {
    QStringList parts;
    if (requestedFormat && *requestedFormat != format) {
        parts.append(QStringLiteral("legacyFormat=") + *requestedFormat);
    }
    parts.append(QStringLiteral("format=") + format);
    if (cleanup) {
        parts.append(QStringLiteral("cleanup=true"));
    }
    return parts.join(QStringLiteral(", "));
}

// request, message and intentId are references into the frame of handleCompress, which keeps them
// alive by awaiting this task at once. A caller that let the task outlive those objects would
// leave the references dangling.
QCoro::Task<QString> DeleteCompressHandlerMixin::writeArchive(QString sourcePath, bool sourceIsFile,
                                                             const StepRequest &request, const QString &message,
                                                             std::optional<int64_t> &intentId) {
    const QString wanted = action_utils::buildCompressTargetPath(sourcePath);
    // Asked before the intent is opened and before a temporary file exists, so a refusal leaves
    // nothing to clean up.
    auto protection = requireUnprotected(allowed_, wanted);
    co_await std::move(protection);
    // A short name of its own, whatever the archive's length: the zip library writes beside it
    // under this name plus a suffix of its own, and both must fit.
    const QString temporary = action_utils::ownTemporaryPath(
        path_rules::parent(wanted), QStringLiteral("zip"), QStringLiteral(".zip.part"));
    // Opened before the ZipWriter gets the temporary path, so a file under that name already has
    // an intent that names it. targetPath is just the wanted name for now; placeArchive hands
    // setPhase the name it really tries.
    if (intents_) {
        FileIntent intent;
        intent.kind = QString::fromLatin1(FileIntent::kCompress);
        intent.phase = QString::fromLatin1(FileIntent::kCopying);
        intent.sourcePath = sourcePath;
        intent.targetPath = wanted;
        intent.temporaryPath = temporary;
        intent.uid = request.context.uid();
        intent.ruleName = request.rule.name;
        intent.ruleUuid = request.rule.uuid;
        intent.message = message;
        intent.taskId = request.context.taskId();
        intentId = intents_->open(intent);
    }
    auto writing = runOffLoop([sourcePath, sourceIsFile, temporary] {
        platform::ZipWriter writer(temporary);
        if (sourceIsFile) {
            // The entry carries the bare file name, which is what lets an undo put it back beside
            // the archive's source path: docs/report.txt is stored as report.txt and returns to
            // docs under that name.
            writer.addFile(sourcePath, path_rules::baseName(sourcePath));
        } else {
            writer.addFolder(sourcePath);
        }
        writer.close();
    });
    std::optional<QString> archivePath;
    try {
        co_await std::move(writing);
        archivePath = placeArchive(temporary, wanted, intentId);
    } catch (...) {
        // Nothing was placed: the intent stops naming an archive before the temporary one goes,
        // so the recovery pass never takes a file that kept the name for the archive.
        if (intents_ && intentId) {
            intents_->setPhase(*intentId, QString::fromLatin1(FileIntent::kCopying));
        }
        QFile::remove(temporary);
        closeIntent(intentId);
        throw;
    }
    co_return *archivePath;
}

QString DeleteCompressHandlerMixin::placeArchive(const QString &temporary, const QString &wanted,
                                                 const std::optional<int64_t> &intentId) {
    // Another program may take the name while we write: then the next free one.
    for (int attempt = 0;; ++attempt) {
        // The name is looked up afresh on every round, and the intent learns it before the rename.
        // EEXIST alone leads to another round; other errors, such as a full or read-only disk,
        // pass on at once.
        const QString archivePath = _resolveCompressConflict(wanted);
        if (intents_ && intentId) {
            intents_->setPhase(*intentId, QString::fromLatin1(FileIntent::kRenaming), archivePath);
        }
        try {
            platform::NoReplaceRename::rename(temporary, archivePath);
            return archivePath;
        } catch (const platform::FileSystemError &error) {
            if (error.errorNumber() != EEXIST || attempt == kRenameAttempts) {
                throw;
            }
        }
    }
}

QCoro::Task<QString> DeleteCompressHandlerMixin::handleCompress(StepRequest request) {
    const CompressParams params = CompressParams::read(request.params);
    // Every request is written as a zip archive, whatever word it used.
    if (params.requestedFormat && *params.requestedFormat != kZip) {
        actionDebug(kTag,
                    QStringLiteral("Detected legacy compression format `%1`, auto-downgraded to zip as per "
                                   "ZIP-only policy")
                        .arg(*params.requestedFormat));
    }
    // Built before the writing starts because the intent stores the same text as the record. A
    // record made later from the intent then still has the cleanup token that undoCompress needs.
    const QString message = _buildCompressLogMessage(params.cleanup, kZip, params.requestedFormat);
    const QFileInfo source(request.path);
    // exists follows links, so a dangling link counts as a missing source.
    if (!source.exists()) {
        throw ActionError(QStringLiteral("Source file has been moved or deleted: ") + request.path);
    }
    std::optional<int64_t> intentId;
    auto archiveWrite = writeArchive(request.path, source.isFile(), request, message, intentId);
    const QString archivePath = co_await std::move(archiveWrite);

    OperationLog record = request.record(ActionType::compress);
    record.targetPath = archivePath;
    record.intentId = intentId;
    if (params.cleanup) {
        try {
            request.context.mcpConfirmations().require(Flag::allowDestructive,
                                                       QStringLiteral("deleting source after compress"));
        } catch (...) {
            // No record follows a refused confirmation, so nothing else would close the intent.
            closeIntent(intentId);
            throw;
        }
        try {
            const QString path = request.path;
            auto sourceRemoval = runOffLoop([path] { deleteForGood(path); });
            co_await std::move(sourceRemoval);
        } catch (const std::exception &error) {
            // The archive is already in place, so the failed record still carries its path and the
            // intent id. Throwing afterwards makes the step itself fail.
            const QString failure =
                QStringLiteral("Compress completed but failed to delete source file: ") + errorText(error);
            actionDebug(kTag, failure);
            request.logFailed(record, failure);
            throw ActionError(failure);
        }
    }
    executor_.recordFingerprint(archivePath);
    record.message = message;
    request.log(record);
    co_return archivePath;
}

// Reports a failure as UndoResult::failed instead of letting a std::exception out. The two early
// answers come before the UndoIntent is made, so an empty path or a missing archive starts no
// undo.
QCoro::Task<UndoResult> DeleteCompressHandlerMixin::undoCompress(OperationLog record) {
    const bool cleanup = record.message.value_or(QString()).contains(QLatin1String("cleanup=true"));
    const QString archivePath = record.targetPath.value_or(QString());
    if (archivePath.isEmpty()) {
        co_return UndoResult::failed(QStringLiteral("Compress file path is empty"));
    }
    if (!QFileInfo(archivePath).isFile()) {
        co_return UndoResult::failed(QStringLiteral("Compress file does not exist: ") + archivePath);
    }
    const QString source = record.sourcePath;
    const bool restore = cleanup && !entryExists(source);
    // The original is unpacked under a name of the program's own and takes its name only whole.
    const QString staging =
        restore ? action_utils::ownTemporaryPath(path_rules::parent(source), QStringLiteral("undo")) : QString();
    UndoIntent intent(intents_, record, FileIntent::kUndoCompress, archivePath, restore ? source : QString(),
                      staging);
    try {
        if (restore) {
            auto restoring = runOffLoop([archivePath, staging] {
                // mkpath creates missing parents too, so a source whose own folder has been
                // removed since can still be restored.
                if (!QDir().mkpath(staging)) {
                    throw ActionError(QStringLiteral("Cannot create folder: ") + staging);
                }
                restoreEntries(archivePath, staging);
            });
            co_await std::move(restoring);
            // Stored after the unpacking is complete and before the first rename, so an intent
            // without this phase means that nothing has left the staging folder yet.
            intent.setPhase(FileIntent::kPlaced);
            auto placing = runOffLoop([archivePath, staging, source] {
                // The order matters: the archive may go only once placeRestored has returned,
                // because until then it is the copy a failed undo falls back on.
                placeRestored(staging, path_rules::parent(source));
                deleteForGood(archivePath);
            });
            co_await std::move(placing);
            actionDebug(kTag, QStringLiteral("Undo compress: restored original file from zip ") + source);
            co_return intent.close(UndoResult::succeeded(restoredMessage(source), source));
        }
        auto archiveDeletion = runOffLoop([archivePath] { deleteForGood(archivePath); });
        co_await std::move(archiveDeletion);
        actionDebug(kTag, QStringLiteral("Undo compress: deleted archive ") + archivePath);
        co_return intent.close(UndoResult::succeeded(deletedArchiveMessage(archivePath)));
    } catch (const std::exception &error) {
        actionDebug(kTag, QStringLiteral("Undo compress failed: ") + errorText(error));
        // What was unpacked and not placed goes again; the archive still holds it.
        if (restore && entryExists(staging)) {
            // co_await is not allowed inside a catch handler, so this deletion runs directly and
            // not through runOffLoop.
            deleteForGood(staging);
        }
        co_return intent.close(UndoResult::failed(QStringLiteral("Undo compress failed: ") + errorText(error)));
    }
}

void DeleteCompressHandlerMixin::placeRestored(const QString &staging, const QString &folder) {
    // Only the top level is walked, since one rename moves a folder with all its content. A taken
    // name makes the rename throw, and the staging folder is then left for undoCompress to remove.
    for (const platform::FolderEntry &entry : platform::listFolder(staging)) {
        platform::NoReplaceRename::rename(entry.path, path_rules::join(folder, entry.name));
    }
    platform::removeEmptyFolder(staging);
}

QString DeleteCompressHandlerMixin::restoredMessage(const QString &source) {
    return QStringLiteral("Restored original file and deleted archive: ") + path_rules::baseName(source);
}

QString DeleteCompressHandlerMixin::deletedArchiveMessage(const QString &archive) {
    return QStringLiteral("Deleted archive: ") + path_rules::baseName(archive);
}

} // namespace quillmarsh
