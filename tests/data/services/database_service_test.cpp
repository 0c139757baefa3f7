// Opening the store behind its version marker, and the per-user clearing.
#include "core/state_error.h"
#include "data/services/store/database_error.h"
#include "data/store_fixture.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace quillmarsh {
namespace {

using test::makeRule;
using test::OpenStore;
using test::readFile;
using test::TempFolder;

// How many rows of the table name the owner.
int64_t rowsOf(Store &store, const char *table, const char *uid) {
    // A table name cannot be bound as a parameter, so it is spliced in and has to come from a
    // literal in the tests. The owner is bound. COUNT always yields one row, so the result of the
    // step needs no check.
    auto stmt = store.connection().statement(std::string("SELECT COUNT(*) FROM \"") + table + "\" WHERE uid = ?");
    stmt->bind(1, QString::fromLatin1(uid));
    stmt->step();
    return stmt->columnInt64(0);
}

// The database itself comes first; the marker test relies on that when it skips entry 0 with
// mid(1).
const QStringList kStoreFiles = {"quillmarsh_db.sqlite", "quillmarsh_db.sqlite-wal",
                                 "quillmarsh_db.sqlite-shm", "quillmarsh_db.sqlite-journal",
                                 "quillmarsh_db.sqlite.lock"};
// Names close to those of the store, and files in subfolders. A wipe that matched by prefix or
// emptied the folder would take some of them.
const QStringList kOtherFiles = {
    "quillmarsh_db.bak",         "quillmarsh_db.sqlite.old", "other.sqlite",   "quillmarsh_db_copy.sqlite",
    "quillmarsh_db_old.version", "logs/App-1.log",           "crash_markers/m"};

struct MarkerCase {
    const char *marker; // nullptr: no marker file
    bool wipes;
    // The marker's content after init: "5" once the store is at the current version, or the old
    // text where a newer version is left as it is.
    const char *markerAfter;
};

class VersionMarkerTest : public ::testing::TestWithParam<MarkerCase> {};

// Old store files sit in the data folder; init decides by the marker whether they go.
TEST_P(VersionMarkerTest, WipesOnlyVersionsOneToFour) {
    const MarkerCase c = GetParam();
    TempFolder folder;
    // init finds the data folder through this variable, so it has to be set before the first
    // DatabaseService is opened.
    qputenv("LOCALAPPDATA", folder.path().toUtf8());
    {
        // The inner scope closes this store before files are written beside it and before the
        // second service opens the same database.
        DatabaseService previous; // a real old store with one record
        previous.init();
        Rule r = makeRule("old", QStringLiteral("u"));
        previous.store().rules().put(r);
    }
    const QString data = folder.file("brisk_ledger");
    // The real database is left out, because overwriting it would lose the record that shows
    // whether a wipe took place.
    for (const QString &name : kStoreFiles.mid(1) + kOtherFiles) {
        folder.write("brisk_ledger/" + name, "x");
    }
    // The first init left a marker of its own. It has to go, or the case without a marker would
    // start with one.
    QFile::remove(data + "/quillmarsh_db.version");
    if (c.marker) {
        folder.write("brisk_ledger/quillmarsh_db.version", c.marker);
    }

    DatabaseService db;
    db.init();
    EXPECT_EQ(readFile(data + "/quillmarsh_db.version"), QByteArray(c.markerAfter));
    // The old record tells the outcomes apart: 0 rows after a wipe, 1 if the store was kept.
    EXPECT_EQ(db.store().rules().count(), c.wipes ? 0 : 1);
    // SQLite itself makes no lock file, and drops a stray journal when it opens.
    EXPECT_EQ(QFile::exists(data + "/quillmarsh_db.sqlite.lock"), !c.wipes);
    if (c.wipes) {
        EXPECT_FALSE(QFile::exists(data + "/quillmarsh_db.sqlite-journal"));
    }
    for (const QString &name : kOtherFiles) {
        EXPECT_TRUE(QFile::exists(data + "/" + name)) << name.toStdString();
    }
}

// Surrounding blanks are ignored, so " 4 \n" counts as 4 and wipes. Text that is no number, 0 and
// -1 lie outside one to four: the store is kept and the marker becomes 5. The newer 7 is kept
// together with its marker.
INSTANTIATE_TEST_SUITE_P(Markers, VersionMarkerTest,
                         ::testing::Values(MarkerCase{nullptr, false, "5"}, MarkerCase{" 4 \n", true, "5"},
                                           MarkerCase{"1", true, "5"}, MarkerCase{"5", false, "5"},
                                           MarkerCase{"7", false, "7"}, MarkerCase{"abc", false, "5"},
                                           MarkerCase{"", false, "5"}, MarkerCase{"0", false, "5"},
                                           MarkerCase{"-1", false, "5"}));

TEST(DatabaseServiceTest, WipeThatCannotRemoveAStoreFileFailsAndIsRetriedNextStart) {
    TempFolder folder;
    qputenv("LOCALAPPDATA", folder.path().toUtf8());
    folder.write("brisk_ledger/quillmarsh_db.sqlite", "old layout");
    folder.write("brisk_ledger/quillmarsh_db.version", "4");
    // This puts a folder with a file in it where the write-ahead log would be.
    folder.write("brisk_ledger/quillmarsh_db.sqlite-wal/blocker", "x"); // a plain delete cannot remove it

    DatabaseService first;
    EXPECT_THROW(first.init(), DatabaseError);
    EXPECT_FALSE(first.isOpen());
    EXPECT_THROW(first.store(), StateError);
    // The marker still says 4 after the failure, and this is what makes the next start try the
    // wipe again. Written too early, it would let old data pass for the current layout.
    EXPECT_EQ(readFile(folder.file("brisk_ledger/quillmarsh_db.version")), "4");

    QDir(folder.file("brisk_ledger/quillmarsh_db.sqlite-wal")).removeRecursively();
    DatabaseService second;
    second.init();
    EXPECT_EQ(readFile(folder.file("brisk_ledger/quillmarsh_db.version")), "5");
    // The old file held plain text, which SQLite cannot open as a database, so an empty store that
    // answers shows that the file was removed and made anew.
    EXPECT_EQ(second.store().rules().count(), 0);
}

TEST(DatabaseServiceTest, WithoutLocalAppDataTheStoreGoesToTheUserDataFolder) {
    TempFolder folder;
    qputenv("LOCALAPPDATA", "");
    // The user data folder follows this variable on Linux, which keeps the test's store inside the
    // temporary folder.
    qputenv("XDG_DATA_HOME", folder.path().toUtf8());
    DatabaseService db;
    db.init();
    EXPECT_TRUE(QFile::exists(folder.file("brisk_ledger/quillmarsh_db.sqlite")));
    EXPECT_EQ(readFile(folder.file("brisk_ledger/quillmarsh_db.version")), "5");
}

TEST(DatabaseServiceTest, StoreBeforeInitIsAStateError) {
    DatabaseService db;
    EXPECT_THROW(db.store(), StateError);
}

TEST(DatabaseServiceTest, ClearUserDataRemovesOnlyThatUsersRecordsOfEveryCollection) {
    OpenStore s;
    DatabaseService &db = s.db;
    Store &store = s.store();
    for (const std::optional<QString> &uid :
         {std::optional<QString>("42"), std::optional<QString>("7"), std::optional<QString>(std::nullopt)}) {
        // Gives the records of the three owners distinct keys, so that a put for one does not
        // replace the record of another. The record without an owner uses "none" in its key only;
        // its uid stays empty.
        const QString key = uid.value_or("none");
        Rule rule = makeRule("r-" + key, uid);
        OperationLog log;
        RetryTask retry;
        FileSnapshot snapshot;
        snapshot.snapshotId = "s-" + key;
        ActivityRecord activity;
        PendingExecutionTask pending;
        pending.pendingTaskId = "p-" + key;
        TaskAudit audit;
        audit.taskId = "t-" + key;
        TaskRollbackAttempt attempt;
        attempt.rollbackAttemptId = "a-" + key;
        // The rule is missing here because makeRule has already given it the owner.
        log.uid = retry.uid = snapshot.uid = activity.uid = pending.uid = audit.uid = attempt.uid = uid;
        store.rules().put(rule);
        store.operationLogs().put(log);
        store.retryTasks().put(retry);
        store.fileSnapshots().put(snapshot);
        store.activityRecords().put(activity);
        store.pendingExecutionTasks().put(pending);
        store.taskAudits().put(audit);
        store.taskRollbackAttempts().put(attempt);
    }
    QStringList told;
    // The listener is registered before the clearing and is expected to hear the cleared user
    // exactly once.
    db.addUserDataClearedListener([&told](const QString &uid) { told << uid; });
    test::awaitTask(db.clearUserData("42"));
    EXPECT_EQ(told, QStringList{"42"});
    const SqlFilter of42 = SqlFilter().equals("uid", QStringLiteral("42"));
    // Counts cannot be negative, so a sum of 0 means that all eight collections are empty for this
    // user.
    const int64_t left42 = store.rules().count(of42) + store.operationLogs().count(of42) +
                           store.retryTasks().count(of42) + store.fileSnapshots().count(of42) +
                           store.activityRecords().count(of42) + store.pendingExecutionTasks().count(of42) +
                           store.taskAudits().count(of42) + store.taskRollbackAttempts().count(of42);
    EXPECT_EQ(left42, 0);
    const int64_t others = store.rules().count() + store.operationLogs().count() +
                           store.retryTasks().count() + store.fileSnapshots().count() +
                           store.activityRecords().count() + store.pendingExecutionTasks().count() +
                           store.taskAudits().count() + store.taskRollbackAttempts().count();
    // Two owners remain, user 7 and the records without an owner, with one record in each of the
    // eight collections: 16.
    EXPECT_EQ(others, 2 * 8);
    // Its count of operation logs goes too: reads give 0/0 without a row.
    EXPECT_EQ(rowsOf(store, "OperationLogCount", "42"), 0);
    EXPECT_EQ(rowsOf(store, "OperationLogCount", "7"), 1);
}

// The data of a user removed at sign-out: whatever writes a row of that user later, on any
// connection, is not stored (a put answers the record's unchanged id), while the intents of file
// operations still under way are kept; other users are stored as before; once readmitted (the
// user's next sign-in), the user is stored again.
TEST(DatabaseServiceTest, ARemovedUsersLaterRowsAreNotStoredUntilTheUserIsReadmitted) {
    OpenStore s;
    DatabaseService &db = s.db;
    Store &store = s.store();
    OperationLog before;
    before.uid = QStringLiteral("42");
    // This put gives the record its id, which is needed later to try storing a known record again
    // after the removal.
    store.write([&] { store.operationLogs().put(before); });
    test::awaitTask(db.removeUserData(QStringLiteral("42")));

    const std::unique_ptr<Store> journal = store.anotherConnection();
    // The second connection shows that the refusal holds for the database as a whole and not just
    // for the connection through which the user was removed.
    for (Store *connection : {&store, journal.get()}) {
        connection->write([&] {
            OperationLog log;
            log.uid = QStringLiteral("42");
            // A new record that is refused keeps the id it came with, so a caller cannot take the
            // returned value for that of a stored row.
            EXPECT_EQ(connection->operationLogs().put(log), kAutoAssignId);
            // A copy that already has an id: the put answers that id, although its row went with
            // the removal and does not come back, as the counts of 0 below show.
            OperationLog again = before;
            EXPECT_EQ(connection->operationLogs().put(again), before.id);
            Rule rule = makeRule(QStringLiteral("r-late"), QStringLiteral("42"));
            connection->rules().put(rule);
            TaskAudit audit;
            audit.taskId = QStringLiteral("t-late");
            audit.uid = QStringLiteral("42");
            connection->taskAudits().put(audit);
            FileIntent intent;
            intent.uid = QStringLiteral("42");
            EXPECT_NE(connection->fileIntents().put(intent), kAutoAssignId);
            OperationLog other;
            other.uid = QStringLiteral("7");
            EXPECT_NE(connection->operationLogs().put(other), kAutoAssignId);
        });
    }
    for (const char *table : {"Rule", "OperationLog", "OperationLogCount", "TaskAudit"}) {
        EXPECT_EQ(rowsOf(store, table, "42"), 0) << table;
    }
    // One intent from each of the two connections; the same holds for the operation logs of user 7
    // in the next check.
    EXPECT_EQ(rowsOf(store, "FileIntent", "42"), 2);
    EXPECT_EQ(rowsOf(store, "OperationLog", "7"), 2);

    test::awaitTask(db.readmitUser(QStringLiteral("42")));
    OperationLog readmitted;
    readmitted.uid = QStringLiteral("42");
    store.write([&] { EXPECT_NE(store.operationLogs().put(readmitted), kAutoAssignId); });
    // Just the row written after readmission: those refused earlier were dropped, not held back
    // for later. The count kept in OperationLogCount starts anew with it.
    EXPECT_EQ(rowsOf(store, "OperationLog", "42"), 1);
    EXPECT_EQ(rowsOf(store, "OperationLogCount", "42"), 1);
}

} // namespace
} // namespace quillmarsh
