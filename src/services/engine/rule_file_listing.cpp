#include "services/engine/rule_file_listing.h"

#include "core/off_loop.h"
#include "platform/folder_exists.h"
#include "platform/folder_listing.h"

namespace quillmarsh {

QCoro::Task<QStringList> listRuleFiles(QString folder, bool recursive) {
    if (!platform::folderExists(folder)) {
        co_return QStringList();
    }
    // Named: GCC 12 destroys a temporary argument of a co_awaited coroutine twice.
    auto list = [folder, recursive] { return platform::regularFilesIn(folder, recursive); };
    co_return co_await runOffLoop(list);
}

} // namespace quillmarsh
