/*
 * Keeps one opened folder between calls, and opens another when the name differs or no longer
 * leads to the one held.
 */
#include "services/tools/recent_folder.h"

namespace quillmarsh {

std::shared_ptr<const platform::OpenedFolder> RecentFolder::holding(const QString &path) {
    const QString folder = path.left(path.lastIndexOf(u'/'));
    // A failed open leaves null here, so the next call tries the folder again.
    if (opened_ && folder == name_ && opened_->isReachedBy(folder)) {
        return opened_;
    }
    std::optional<platform::OpenedFolder> opened = platform::OpenedFolder::open(folder);
    name_ = folder;
    opened_ = opened ? std::make_shared<const platform::OpenedFolder>(std::move(*opened)) : nullptr;
    return opened_;
}

} // namespace quillmarsh
