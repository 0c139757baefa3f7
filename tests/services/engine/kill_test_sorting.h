#pragma once

// What the kill tests of the engine share: a rule that sorts every file of one folder into
// another, the protection check of the store, and the store opened in a given root.
#include "data/models/rule.h"
#include "data/services/database_service.h"
#include "services/protection/watchdog_service.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace quillmarsh::test {

inline QCoro::Task<bool> allowedBy(WatchdogService *watchdog, QString path) {
    co_await watchdog->ensureLoaded();
    co_return watchdog->check(path).allowed;
}

// The user's rule "sort" moving every file of source into destination.
inline Rule sortRule(const QString &source, const QString &destination, const QString &uid) {
    Rule rule;
    rule.uuid = QStringLiteral("sort");
    rule.name = QStringLiteral("sort");
    rule.uid = uid;
    rule.sourceDirs = {source};
    ActionItem move;
    move.type = ActionType::moveFile;
    move.destination = destination;
    rule.actions = {move};
    return rule;
}

// Opens the store in root + "/data", where parent and child both find it.
inline void openStoreIn(DatabaseService &db, const QString &root) {
    qputenv("LOCALAPPDATA", (root + QStringLiteral("/data")).toUtf8());
    db.init();
}

} // namespace quillmarsh::test
