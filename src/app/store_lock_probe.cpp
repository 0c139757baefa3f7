#include "app/store_lock_probe.h"

#include "data/services/store/sqlite_connection.h"

#include <QFileInfo>

namespace quillmarsh {

void checkStoreLockFree(const QString &databaseFile) {
    if (!QFileInfo::exists(databaseFile)) {
        return;
    }
    // A connection of its own, with no busy timeout: the lock is tried once.
    SqliteConnection probe(databaseFile);
    probe.run("BEGIN IMMEDIATE");
    probe.run("ROLLBACK");
}

} // namespace quillmarsh
