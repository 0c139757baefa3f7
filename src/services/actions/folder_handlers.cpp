// The create-folder and remove-empty-folders steps of MiscHandlerMixin.
#include "services/actions/misc_handler_mixin.h"

#include "core/error_text.h"
#include "platform/file_system_error.h"
#include "platform/path_rules.h"
#include "services/actions/action_debug.h"
#include "services/actions/action_error.h"
#include "services/actions/action_utils.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace quillmarsh {

namespace {

constexpr const char *kTag = "MiscHandlerMixin";

} // namespace

// Resolves the folder, asks the protection check and then makes the folder with its missing
// parents. Unless it throws, it answers request.path unchanged, not the new folder.
QCoro::Task<QString> MiscHandlerMixin::handleCreateDir(StepRequest request) {
    const std::optional<QString> folder =
        action_utils::resolveCreateDirDestination(request.action, request.params, request.path);
    if (!folder) {
        co_return request.path;
    }
    // Asked before the record is built and outside the try block, so a refusal leaves as
    // ActionError without a call to logFailed here.
    if (!co_await allowed_(*folder)) {
        throw ActionError(QStringLiteral("Watchdog blocked: target path is system-protected - ") + *folder);
    }
    OperationLog record = request.record(ActionType::createDir);
    record.targetPath = *folder;
    try {
        // mkpath also succeeds for a folder that is already there, so isDir comes first to give
        // the two cases their own messages. A plain file of that name fails both tests and ends in
        // the error below.
        if (QFileInfo(*folder).isDir()) {
            record.message = QStringLiteral("Directory already exists, skipped");
        } else if (QDir().mkpath(*folder)) {
            record.message = QStringLiteral("Directory created");
        } else {
            // mkpath answers only true or false, so the error carries a fixed EIO and not the
            // system's own reason.
            throw platform::FileSystemError(QStringLiteral("Cannot create folder ") + *folder, EIO);
        }
    } catch (const std::exception &error) {
        actionDebug(kTag, QStringLiteral("Create directory failed: ") + QString::fromUtf8(error.what()));
        request.logFailed(record, errorText(error), QStringLiteral("Create directory failed"));
        throw;
    }
    request.log(record);
    co_return request.path;
}

QCoro::Task<QString> MiscHandlerMixin::handleVacuum(StepRequest request) {
    QString folder;
    if (request.action.destination && !request.action.destination->isEmpty()) {
        folder = *request.action.destination;
    } else {
        // Without a destination a folder is cleaned itself and a file stands for its parent:
        // /a/b.txt gives /a.
        folder = QFileInfo(request.path).isDir() ? request.path : path_rules::parent(request.path);
    }
    // Awaited apart from the root test: GCC 12 fails on a co_await inside "||".
    bool skipped = path_rules::normalize(folder.trimmed()) == QStringLiteral("/");
    if (!skipped) {
        skipped = !co_await allowed_(folder);
    }
    if (skipped) {
        actionDebug(kTag, QStringLiteral("Vacuum skipped: target is system path or root - ") + folder);
        co_return request.path;
    }
    // Comes after the skip, so a folder that is left alone needs no confirmation, and before the
    // try block, so an exception from it is not recorded as a failed clean-up.
    request.context.mcpConfirmations().require(McpExecutionConfirmations::Flag::allowDestructive,
                                               QStringLiteral("vacuum empty directories"));
    OperationLog record = request.record(ActionType::vacuumDir);
    record.sourcePath = folder;
    try {
        // The check above covers only the folder itself, so allowed_ goes along to be asked for
        // the folders below it. A missing root raises ActionError, which the catch records.
        const int removed = co_await FileUtilities::instance().vacuumEmptyDirectories(folder, allowed_);
        record.message = removed == 0 ? QStringLiteral("No empty directories found")
                                      : QStringLiteral("Cleaned %1 empty directories").arg(removed);
    } catch (const std::exception &error) {
        // The chain goes on: a failed clean-up is only recorded.
        actionDebug(kTag, QStringLiteral("Vacuum failed: ") + QString::fromUtf8(error.what()));
        request.logFailed(record, errorText(error), QStringLiteral("Vacuum empty directories failed"));
        co_return request.path;
    }
    request.log(record);
    co_return request.path;
}

} // namespace quillmarsh
