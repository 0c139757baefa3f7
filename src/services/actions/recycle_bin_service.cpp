#include "services/actions/recycle_bin_service.h"

#include "core/off_loop.h"
#include "platform/trash.h"
#include "services/actions/action_debug.h"
#include "services/actions/action_error.h"
#include "services/actions/permanent_delete.h"

namespace quillmarsh {

QCoro::Task<bool> RecycleBinService::moveToRecycleBin(QString path) {
    // Named before the co_await: GCC 12 destroys a closure built inside one twice.
    const auto trash = [&path] { return platform::Trash::moveToTrash(path).has_value(); };
    const bool trashed = co_await runOffLoop(trash);
    if (!trashed) {
        actionDebug("RecycleBinService", QStringLiteral("移入回收站异常: ") + path);
    }
    co_return trashed;
}

std::unique_ptr<RecycleBinService> RecycleBinServiceFactory::getService() {
    return std::make_unique<RecycleBinService>();
}

QCoro::Task<bool> moveToRecycleBin(QString path, bool allowFallback) {
    const std::unique_ptr<RecycleBinService> service = RecycleBinServiceFactory::getService();
    const bool trashed = co_await service->moveToRecycleBin(path);
    if (trashed) {
        co_return true;
    }
    if (!allowFallback) {
        throw ActionError(QStringLiteral("Failed to move to recycle bin"));
    }
    actionDebug("ActionExecutor",
                QStringLiteral("Failed to move to recycle bin, falling back to permanent delete: ") + path);
    // Captures by reference only (see FileUtilities::vacuumEmptyDirectories). Raises when
    // anything is left, so a failed fallback is never logged as a delete.
    const auto remove = [&path] { deleteForGood(path); };
    co_await runOffLoop(remove);
    co_return false;
}

} // namespace quillmarsh
