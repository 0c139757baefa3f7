#include "services/recent_paths_service.h"

#include "core/path_rules.h"
#include "core/user_context.h"

#include <QUuid>

namespace quillmarsh {

namespace {
// The text after the last separator: the whole path when it has none, "" when it ends with one.
QString folderName(const QString &path) {
    return path.mid(path.lastIndexOf(path_rules::kSeparator) + 1);
}
} // namespace

RecentPathsService &RecentPathsService::instance() {
    static RecentPathsService service(DatabaseService::instance());
    return service;
}

void RecentPathsService::ensureLoaded() {
    records = database_.getRecentPaths(UserContext::instance().uid());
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
    database_.addRecentPath(rule);
    ensureLoaded();
    // Trim record by record: removing by path would also drop a newer entry of the same folder.
    if (records.size() > kMaxPaths) {
        for (qsizetype i = kMaxPaths; i < records.size(); ++i) {
            database_.removeRecentPathRecord(records[i].id);
        }
        ensureLoaded();
    }
}

void RecentPathsService::removePath(const QString &path) {
    database_.removeRecentPath(path, UserContext::instance().uid());
    ensureLoaded();
}

} // namespace quillmarsh
