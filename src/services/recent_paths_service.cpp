#include "services/recent_paths_service.h"

#include "core/service_slot.h"
#include "core/user_context.h"
#include "platform/path_rules.h"

#include <QUuid>

namespace quillmarsh {

namespace {
// The text after the last separator: the whole path when it has none, "" when it ends with one.
QString folderName(const QString &path) {
    return path.mid(path.lastIndexOf(path_rules::kSeparator) + 1);
}
} // namespace

RecentPathsService &RecentPathsService::instance() {
    return ServiceSlot<RecentPathsService>::get("RecentPathsService");
}

LibraryRepository RecentPathsService::library() {
    return LibraryRepository(database_.store());
}

void RecentPathsService::ensureLoaded() {
    records = library().getRecentPaths(UserContext::instance().uid());
    paths.clear();
    for (const Rule &record : records) {
        paths.append(record.sourceDirs.value(0));
    }
}

void RecentPathsService::addPath(const QString &path, const std::optional<QString> &cloudId) {
    const QString uid = UserContext::instance().uid();
    ensureLoaded();
    const qsizetype listed = paths.indexOf(path);
    Rule rule = listed >= 0 ? records[listed] : Rule();
    if (listed < 0) {
        rule.name = folderName(path);
        rule.sourceDirs = {path};
        rule.uid = uid;
        rule.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    if (cloudId) {
        rule.uuid = *cloudId;
    }
    rule.createdAt = DateTime::now();
    library().addRecentPath(rule);
    ensureLoaded();
    // Trim record by record: removing by path would also drop a newer entry of the same folder.
    if (records.size() > kMaxPaths) {
        for (qsizetype i = kMaxPaths; i < records.size(); ++i) {
            library().removeRecentPathRecord(records[i].id);
        }
        ensureLoaded();
    }
}

void RecentPathsService::removePath(const QString &path) {
    library().removeRecentPath(path, UserContext::instance().uid());
    ensureLoaded();
}

} // namespace quillmarsh
