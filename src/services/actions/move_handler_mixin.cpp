#include "services/actions/move_handler_mixin.h"

#include "core/bounded_json.h"
#include "core/error_text.h"
#include "core/off_loop.h"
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
#include "services/actions/misc_handler_mixin.h"
#include "services/actions/recycle_bin_service.h"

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

// Whether the target is the source file: by the status already read when there is one.
bool namesSameFile(const std::optional<platform::FileFacts> &source, const QString &given, const QString &target) {
    return source ? platform::FileIdentity::isFile(target, source->device, source->inode)
                  : platform::FileIdentity::isSameFile(given, target);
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

} // namespace

MoveHandlerMixin::MoveHandlerMixin(ActionExecutor &executor, ProtectionCheck allowed, CopyFunction copy)
    : executor_(executor), allowed_(std::move(allowed)),
      copy_(copy ? std::move(copy) : CopyFunction(&platform::FileCopy::copy)) {}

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
    const QString given = request.path;
    const std::optional<QString> destination = stringOrNull(request.action.destination);
    if (!destination) {
        co_return given;
    }
    const MoveCopyParams params = MoveCopyParams::read(request.params, isCopy);
    const action_utils::SubPathTarget into =
        action_utils::resolveSubPathTarget(*destination, params.subPath, given);
    if (!co_await allowed_(into.folder)) {
        throw ActionError(QStringLiteral("Watchdog blocked: target path is system-protected - ") +
                          into.folder);
    }
    QString target = path_rules::join(into.folder, path_rules::baseName(given));
    const QString shortened = FileUtilities::instance().truncatePath(target);
    if (shortened != target) {
        actionDebug(kTag, QStringLiteral("Path too long, truncated: ") + target + QStringLiteral(" -> ") +
                              shortened);
        target = shortened;
    }
    if (!co_await allowed_(target)) {
        throw ActionError(QStringLiteral("Watchdog blocked: target file is system-protected - ") + target);
    }
    // The source's status as the chain read it; one query here otherwise.
    const std::optional<platform::FileFacts> source =
        request.file ? request.file->status() : platform::readFileFacts(given);
    // Already there: the same text, or the same file under another spelling.
    if (path_rules::equals(target, given) || namesSameFile(source, given, target)) {
        co_return given;
    }
    const bool crossDrive = source ? !platform::FileVolume::isOnDevice(target, source->device)
                                   : _isCrossDrive(given, target);
    if (crossDrive && !isCopy) {
        request.context.mcpConfirmations().require(Flag::allowCrossVolume,
                                                   QStringLiteral("cross-volume move"));
    }
    if (MiscHandlerMixin::fileEntryExists(target)) {
        if (request.action.conflictStrategy == ConflictResolution::overwrite) {
            request.context.mcpConfirmations().require(Flag::allowOverwrite, QStringLiteral("overwrite"));
        }
        const std::optional<QString> resolved = co_await MiscHandlerMixin::resolveConflict(
            target, request.action.conflictStrategy, request.context);
        if (!resolved) {
            co_return given;
        }
        target = *resolved;
    }
    // A same-volume move creates the folder only when its rename finds it missing.
    if (crossDrive || isCopy) {
        createFolder(into.folder);
    }
    actionDebug(kTag, [&] {
        return QStringLiteral("Safe-Move: ") +
               (crossDrive ? QStringLiteral("cross-drive") : QStringLiteral("same-drive")) +
               QStringLiteral(" - ") + given + kArrow + target;
    });

    const ActionType type = isCopy ? ActionType::copyFile : ActionType::moveFile;
    std::exception_ptr failure;
    try {
        co_await transfer(request, given, target, isCopy, crossDrive);
        executor_.recordFingerprint(target);
        OperationLog record = request.record(type);
        record.targetPath = target;
        if (const QString message = successMessage(into.subPath, params.cleanEmpty); !message.isEmpty()) {
            record.message = message;
        }
        if (isCopy) {
            if (const std::optional<CopyStamp> stamp = CopyStamp::of(target)) {
                record.undoMeta = stamp->toUndoMeta();
            }
        }
        request.log(record);
        if (params.cleanEmpty) {
            co_await _cleanupEmptySourceDirectory(given, request);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = errorText(failure);
        actionDebug(kTag, QStringLiteral("Safe-Move failed: ") + text +
                              QStringLiteral(", source file preserved: ") + given);
        OperationLog record = request.record(type);
        record.targetPath = target;
        request.logFailed(record, text, QStringLiteral("Move/copy file failed"));
        std::rethrow_exception(failure);
    }
    co_return target;
}

QCoro::Task<void> MoveHandlerMixin::transfer(const StepRequest &request, const QString &source,
                                             const QString &target, bool isCopy, bool crossDrive) {
    if (crossDrive) {
        co_await _safeMoveCrossDrive(source, target, isCopy);
        co_return;
    }
    if (isCopy) {
        co_await _copyWithRetry(source, target);
        co_return;
    }
    try {
        renameIntoFolder(source, target);
        co_return;
    } catch (const platform::FileSystemError &error) {
        // One device number yet two mounts (a bind mount): the rename is the last to know.
        if (error.errorNumber() != EXDEV) {
            throw;
        }
    }
    request.context.mcpConfirmations().require(Flag::allowCrossVolume, QStringLiteral("cross-volume move"));
    co_await _safeMoveCrossDrive(source, target, false);
}

QCoro::Task<void> MoveHandlerMixin::_safeMoveCrossDrive(QString source, QString target, bool isCopy) {
    if (!isCopy && platform::SymbolicLink::isLink(source)) {
        moveLinkAcross(source, target);
        co_return;
    }
    co_await _copyWithRetry(source, target);
    if (!_verifyFile(source, target)) {
        QFile::remove(target);
        throw ActionError(QStringLiteral("Safe-Move verification failed: file size or hash mismatch"));
    }
    if (isCopy) {
        co_return;
    }
    try {
        platform::removeFile(source);
    } catch (...) {
        // The source must stay the only copy when it cannot be removed.
        QFile::remove(target);
        throw;
    }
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
    std::optional<UndoResult> outcome;
    try {
        const qint64 size = QFileInfo(target).size();
        if (_isCrossDrive(target, source)) {
            // Copy, prove, and only then give up the target; a bad copy goes, the target stays.
            const auto copyBack = [this, &target, &source] { copy_(target, source); };
            co_await runOffLoop(copyBack);
            if (!_verifyFile(target, source)) {
                const qint64 copied = QFileInfo(source).size();
                QFile::remove(source);
                co_return UndoResult::failed(
                    QStringLiteral("Undo failed: file size mismatch (original: %1, current: %2)")
                        .arg(size)
                        .arg(copied));
            }
            platform::removeFile(target);
        } else {
            platform::NoReplaceRename::rename(target, source);
        }
        const QFileInfo restored(source);
        if (!restored.isFile()) {
            co_return UndoResult::failed(
                QStringLiteral("Undo failed: source file not restored to expected location"));
        }
        if (restored.size() != size) {
            co_return UndoResult::failed(
                QStringLiteral("Undo failed: file size mismatch (original: %1, current: %2)")
                    .arg(size)
                    .arg(restored.size()));
        }
        if (QFileInfo::exists(target)) {
            actionDebug(kTag, QStringLiteral("Warning: target file still exists after undo: ") + target);
        }
        actionDebug(kTag, QStringLiteral("Undo move: ") + target + kArrow + source +
                              QStringLiteral(" (size: %1 bytes)").arg(size));
        outcome =
            UndoResult::succeeded(QStringLiteral("Undid move: ") + path_rules::baseName(source), source);
    } catch (const std::exception &error) {
        outcome = UndoResult::failed(QStringLiteral("Undo move failed: ") + errorText(error));
    }
    co_return *outcome;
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
    const std::unique_ptr<RecycleBinService> service = RecycleBinServiceFactory::getService();
    const bool trashed = co_await service->moveToRecycleBin(target);
    if (!trashed) {
        throw ActionError(QStringLiteral("Failed to move to recycle bin"));
    }
    actionDebug(kTag, QStringLiteral("Undo copy: deleted ") + target);
    co_return UndoResult::succeeded(QStringLiteral("Deleted copy: ") + path_rules::baseName(target));
}

} // namespace quillmarsh
