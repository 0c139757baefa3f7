#include "platform/folder_names.h"

#include "platform/file_system_error.h"
#include "platform/folder_listing.h"
#include "platform/path_rules.h"

#include <QFile>

namespace quillmarsh::platform {

namespace {

std::optional<QHash<QString, bool>> entriesOf(const QString &folder) {
    try {
        QHash<QString, bool> entries;
        for (const FolderEntry &entry : listFolder(folder)) {
            entries.insert(entry.name, entry.kind == EntryKind::link);
        }
        return entries;
    } catch (const FileSystemError &) {
        return std::nullopt;
    }
}

} // namespace

bool FolderNames::exists(const QString &folder, const QString &name) {
    auto found = folders_.find(folder);
    if (found == folders_.end()) {
        found = folders_.insert(folder, entriesOf(folder));
    }
    if (!*found) {
        return QFile::exists(path_rules::join(folder, name));
    }
    const auto entry = (*found)->constFind(name);
    if (entry == (*found)->cend()) {
        return false;
    }
    return !*entry || QFile::exists(path_rules::join(folder, name));
}

} // namespace quillmarsh::platform
