/*
 * Keeps a list of owners whose data was removed and has the database itself turn away new rows for
 * them, whichever code inserts. Marking an owner deletes none of its existing rows.
 */
#include "data/services/store/removed_owners.h"

#include "data/services/store/codecs/file_record_codecs.h"
#include "data/services/store/codecs/operation_log_codec.h"
#include "data/services/store/codecs/rule_codec.h"
#include "data/services/store/codecs/task_record_codecs.h"

#include <string>

namespace quillmarsh::storage {

namespace {

// Every table whose rows carry an owner in "uid"; the per-owner counts of the operation logs too,
// so no count row comes back through the log triggers.
const char *const kOwnedTables[] = {
    RecordCodec<Rule>::table,
    RecordCodec<OperationLog>::table,
    "OperationLogCount",
    RecordCodec<PendingExecutionTask>::table,
    RecordCodec<TaskAudit>::table,
    RecordCodec<TaskRollbackAttempt>::table,
    RecordCodec<RetryTask>::table,
    RecordCodec<FileSnapshot>::table,
    RecordCodec<ActivityRecord>::table,
};

} // namespace

void createRemovedOwners(SqliteConnection &db) {
    db.exec(R"sql(CREATE TABLE IF NOT EXISTS "RemovedOwner" ("uid" TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID)sql");
    // The owned tables must exist by now, as a trigger cannot be created on a missing table.
    for (const char *table : kOwnedTables) {
        // RAISE(IGNORE) skips the row without an error, which Collection::put notices by a change
        // count of 0. Firing before the insert, it also spares the row a replace would have
        // removed. A NULL "uid" never satisfies IN, so records without an owner still go in.
        db.exec(std::string("CREATE TRIGGER IF NOT EXISTS \"") + table + "_removedOwner\" BEFORE INSERT ON \"" +
                table + R"sql(" WHEN new."uid" IN (SELECT "uid" FROM "RemovedOwner")
                BEGIN SELECT RAISE(IGNORE); END)sql");
    }
}

void markRemoved(SqliteConnection &db, const QString &uid) {
    auto stmt = db.statement(R"sql(INSERT OR IGNORE INTO "RemovedOwner" ("uid") VALUES (?))sql");
    stmt->bind(1, uid);
    stmt->run();
}

// Takes effect from the next insert, since the triggers look the owner up each time; rows turned
// away earlier do not return.
void readmit(SqliteConnection &db, const QString &uid) {
    auto stmt = db.statement(R"sql(DELETE FROM "RemovedOwner" WHERE "uid" = ?)sql");
    stmt->bind(1, uid);
    stmt->run();
}

} // namespace quillmarsh::storage
