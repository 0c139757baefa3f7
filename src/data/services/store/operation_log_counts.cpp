/*
 * Keeps one row of totals per owner beside the operation logs, so that counting is a lookup by
 * primary key. SQLite triggers do the upkeep: inserting, deleting, updating or replacing a log
 * adjusts its owner's row within the same statement. The functions here only set this up, read a
 * row or drop it.
 */
#include "data/services/store/operation_log_counts.h"

namespace quillmarsh::storage {

namespace {

// Adds one record's share (owner, success) to its owner's row; records without an owner are
// never counted, as no query names them.
constexpr const char *kAddRecord = R"sql(
    INSERT INTO "OperationLogCount" ("uid", "total", "success")
        SELECT new."uid", 1, new."success" IS 1 WHERE new."uid" IS NOT NULL
        ON CONFLICT ("uid") DO UPDATE SET "total" = "total" + 1, "success" = "success" + excluded."success";)sql";

// IS yields 0 or 1 even for a NULL "success", where = would yield NULL and break the NOT NULL
// column. Removing a failed log from an owner at 5/3 leaves 4/3. A log without an owner matches no
// row.
constexpr const char *kRemoveRecord = R"sql(
    UPDATE "OperationLogCount" SET "total" = "total" - 1, "success" = "success" - (old."success" IS 1)
        WHERE "uid" = old."uid";)sql";

bool tableExists(SqliteConnection &db, const char *name) {
    auto stmt = db.statement("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    stmt->bind(1, QString::fromLatin1(name));
    return stmt->step();
}

void createTriggers(SqliteConnection &db) {
    db.exec(std::string(R"sql(CREATE TRIGGER IF NOT EXISTS "OperationLogCount_insert"
        AFTER INSERT ON "OperationLog" BEGIN)sql") + kAddRecord + " END");
    db.exec(std::string(R"sql(CREATE TRIGGER IF NOT EXISTS "OperationLogCount_delete"
        AFTER DELETE ON "OperationLog" BEGIN)sql") + kRemoveRecord + " END");
    // Taking the old share off before adding the new one also covers a change of owner: a
    // successful log moved from an owner at 5/3 to one at 2/1 leaves 4/2 and 3/2.
    db.exec(std::string(R"sql(CREATE TRIGGER IF NOT EXISTS "OperationLogCount_update"
        AFTER UPDATE OF "uid", "success" ON "OperationLog" BEGIN)sql") + kRemoveRecord + kAddRecord + " END");
    // A record stored again under its id (INSERT OR REPLACE) removes the old row without delete
    // triggers (recursive triggers stay off): its share goes here, before the new one is added.
    db.exec(R"sql(CREATE TRIGGER IF NOT EXISTS "OperationLogCount_replace"
        BEFORE INSERT ON "OperationLog" BEGIN
            UPDATE "OperationLogCount"
                SET "total" = "total" - 1,
                    "success" = "success" - (SELECT "success" IS 1 FROM "OperationLog" WHERE "id" = new."id")
                WHERE "uid" = (SELECT "uid" FROM "OperationLog" WHERE "id" = new."id");
        END)sql");
}

} // namespace

void createOperationLogCounts(SqliteConnection &db) {
    // With recursive triggers on, a replaced log would fire the delete trigger as well as the
    // replace one, and its share would come off twice.
    db.exec("PRAGMA recursive_triggers=OFF");
    if (!tableExists(db, "OperationLogCount")) {
        db.exec(R"sql(CREATE TABLE "OperationLogCount" (
            "uid" TEXT PRIMARY KEY NOT NULL, "total" INTEGER NOT NULL, "success" INTEGER NOT NULL) WITHOUT ROWID)sql");
        // Runs only when the table has just been made; from then on the triggers carry the counts.
        // An owner whose logs hold 1, 0 and NULL in "success" starts at 3/1.
        db.exec(R"sql(INSERT INTO "OperationLogCount" ("uid", "total", "success")
            SELECT "uid", COUNT(*), SUM("success" IS 1) FROM "OperationLog" WHERE "uid" IS NOT NULL GROUP BY "uid")sql");
    }
    // Called for existing tables too, but IF NOT EXISTS keeps a trigger already in the file:
    // editing its SQL under the same name does not reach older files.
    createTriggers(db);
}

void removeOperationLogCountsOf(SqliteConnection &db, const QString &uid) {
    auto stmt = db.statement(R"sql(DELETE FROM "OperationLogCount" WHERE "uid" = ?)sql");
    stmt->bind(1, uid);
    stmt->run();
}

OwnerLogCounts operationLogCountsOf(SqliteConnection &db, const QString &uid) {
    auto stmt = db.statement(R"sql(SELECT "total", "success" FROM "OperationLogCount" WHERE "uid" = ?)sql");
    stmt->bind(1, uid);
    if (!stmt->step()) {
        return {};
    }
    // The order follows the members of OwnerLogCounts: total, then success.
    return {stmt->columnInt64(0), stmt->columnInt64(1)};
}

} // namespace quillmarsh::storage
