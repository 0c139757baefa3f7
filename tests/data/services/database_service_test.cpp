// Opening the store behind its version marker, the library items kept as rules, and the per-user
// clearing.
#include "core/state_error.h"
#include "data/services/database_error.h"
#include "data/store_fixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace quillmarsh {
namespace {

using test::makeRule;
using test::OpenStore;
using test::readFile;
using test::TempFolder;
using test::uuidsOf;

const QStringList kStoreFiles = {"quillmarsh_db.sqlite", "quillmarsh_db.sqlite-wal",
                                 "quillmarsh_db.sqlite-shm", "quillmarsh_db.sqlite-journal",
                                 "quillmarsh_db.sqlite.lock"};
const QStringList kOtherFiles = {
    "quillmarsh_db.bak",         "quillmarsh_db.sqlite.old", "other.sqlite",   "quillmarsh_db_copy.sqlite",
    "quillmarsh_db_old.version", "logs/App-1.log",           "crash_markers/m"};

struct MarkerCase {
    const char *marker; // nullptr: no marker file
    bool wipes;
    const char *markerAfter;
};

class VersionMarkerTest : public ::testing::TestWithParam<MarkerCase> {};

// Old store files sit in the data folder; init decides by the marker whether they go.
TEST_P(VersionMarkerTest, WipesOnlyVersionsOneToFour) {
    const MarkerCase c = GetParam();
    TempFolder folder;
    qputenv("LOCALAPPDATA", folder.path().toUtf8());
    {
        DatabaseService previous; // a real old store with one record
        previous.init();
        Rule r = makeRule("old", QStringLiteral("u"));
        previous.store().rules().put(r);
    }
    const QString data = folder.file("brisk_ledger");
    for (const QString &name : kStoreFiles.mid(1) + kOtherFiles) {
        folder.write("brisk_ledger/" + name, "x");
    }
    QFile::remove(data + "/quillmarsh_db.version");
    if (c.marker) {
        folder.write("brisk_ledger/quillmarsh_db.version", c.marker);
    }

    DatabaseService db;
    db.init();
    EXPECT_EQ(readFile(data + "/quillmarsh_db.version"), QByteArray(c.markerAfter));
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
    folder.write("brisk_ledger/quillmarsh_db.sqlite-wal/blocker", "x"); // a plain delete cannot remove it

    DatabaseService first;
    EXPECT_THROW(first.init(), DatabaseError);
    EXPECT_FALSE(first.isOpen());
    EXPECT_THROW(first.store(), StateError);
    EXPECT_EQ(readFile(folder.file("brisk_ledger/quillmarsh_db.version")), "4");

    QDir(folder.file("brisk_ledger/quillmarsh_db.sqlite-wal")).removeRecursively();
    DatabaseService second;
    second.init();
    EXPECT_EQ(readFile(folder.file("brisk_ledger/quillmarsh_db.version")), "5");
    EXPECT_EQ(second.store().rules().count(), 0);
}

TEST(DatabaseServiceTest, WithoutLocalAppDataTheStoreGoesToTheUserDataFolder) {
    TempFolder folder;
    qputenv("LOCALAPPDATA", "");
    qputenv("XDG_DATA_HOME", folder.path().toUtf8());
    DatabaseService db;
    db.init();
    EXPECT_TRUE(QFile::exists(folder.file("brisk_ledger/quillmarsh_db.sqlite")));
    EXPECT_EQ(readFile(folder.file("brisk_ledger/quillmarsh_db.version")), "5");
}

TEST(DatabaseServiceTest, StoreBeforeInitIsAStateError) {
    DatabaseService db;
    EXPECT_THROW(db.store(), StateError);
    EXPECT_THROW(db.getRecentPaths("u"), StateError);
}

class LibraryTest : public ::testing::Test {
protected:
    Rule put(Rule rule, int64_t createdSecs = 0) {
        rule.createdAt = DateTime::fromUtcMicros(createdSecs * 1000000);
        s.store().rules().put(rule);
        return rule;
    }
    static Rule protection(const QString &uuid, const std::optional<QString> &uid, WatchdogLevel level) {
        Rule r = makeRule(uuid, uid, RuleKind::watchdog);
        r.watchdogLevel = level;
        return r;
    }
    OpenStore s;
    DatabaseService &db = s.db;
};

TEST_F(LibraryTest, ProtectionRulesSystemFirstThenTheUsersNewestFirst) {
    put(protection("user-old", QStringLiteral("42"), WatchdogLevel::user), 1);
    put(protection("system", std::nullopt, WatchdogLevel::system), 0);
    put(protection("user-new", QStringLiteral("42"), WatchdogLevel::user), 2);
    put(protection("of-7", QStringLiteral("7"), WatchdogLevel::user), 3);
    put(protection("builtin-no-owner", std::nullopt, WatchdogLevel::builtin), 4);
    Rule gone = protection("deleted", QStringLiteral("42"), WatchdogLevel::user);
    gone.isDeleted = true;
    put(gone, 5);
    EXPECT_EQ(uuidsOf(db.getWatchdogRules("42")), (QStringList{"system", "user-new", "user-old"}));
}

TEST_F(LibraryTest, DeleteProtectionRuleOnlyForTheUsersOwn) {
    const Rule system = put(protection("system", std::nullopt, WatchdogLevel::system));
    const Rule own = put(protection("own", QStringLiteral("42"), WatchdogLevel::user));
    const Rule tmpl = put(makeRule("tmpl", QStringLiteral("42"), RuleKind::conditionTemplate));
    EXPECT_FALSE(db.deleteWatchdogRule(system.id));
    EXPECT_FALSE(db.deleteWatchdogRule(tmpl.id));
    EXPECT_FALSE(db.deleteWatchdogRule(999));
    EXPECT_TRUE(db.deleteWatchdogRule(own.id));
    EXPECT_EQ(uuidsOf(db.getWatchdogRules("42")), QStringList{"system"});
    EXPECT_FALSE(s.store().rules().get(tmpl.id)->isDeleted);
}

TEST_F(LibraryTest, TemplatesByNameInCodeUnitOrderAndSavesSetTheKind) {
    for (const char *name : {"b", "B", "a"}) {
        Rule r = makeRule(QStringLiteral("c-") + name, QStringLiteral("u"), RuleKind::autoSort);
        r.name = name;
        db.saveConditionTemplate(r);
        EXPECT_EQ(r.kind, RuleKind::conditionTemplate);
        r.uuid = QStringLiteral("a-") + name;
        r.id = kAutoAssignId;
        db.saveActionTemplate(r);
    }
    EXPECT_EQ(uuidsOf(db.getConditionTemplates("u")), (QStringList{"c-B", "c-a", "c-b"}));
    EXPECT_EQ(uuidsOf(db.getActionTemplates("u")), (QStringList{"a-B", "a-a", "a-b"}));
    EXPECT_TRUE(db.getConditionTemplates("U").isEmpty());

    db.deleteConditionTemplate("a-a"); // an action template: untouched
    db.deleteConditionTemplate("c-a");
    const Rule actionB = db.getActionTemplates("u").at(0);
    db.deleteActionTemplate(s.store().rules().first(SqlFilter().equals("uuid", QStringLiteral("c-b")))->id);
    db.deleteActionTemplate(actionB.id);
    EXPECT_EQ(uuidsOf(db.getConditionTemplates("u")), (QStringList{"c-B", "c-b"}));
    EXPECT_EQ(uuidsOf(db.getActionTemplates("u")), (QStringList{"a-a", "a-b"}));
}

TEST_F(LibraryTest, FileTypeGroupsOldestFirstOfOneOrEveryOwner) {
    put(makeRule("g2", QStringLiteral("u"), RuleKind::fileTypeGroup), 2);
    const Rule g1 = put(makeRule("g1", QStringLiteral("v"), RuleKind::fileTypeGroup), 1);
    put(makeRule("g3", QStringLiteral("u"), RuleKind::fileTypeGroup), 3);
    EXPECT_EQ(uuidsOf(db.getCustomFileTypeGroups()), (QStringList{"g1", "g2", "g3"}));
    EXPECT_EQ(uuidsOf(db.getCustomFileTypeGroups(QStringLiteral("u"))), (QStringList{"g2", "g3"}));
    db.deleteCustomFileTypeGroup(g1.id);
    EXPECT_EQ(uuidsOf(db.getCustomFileTypeGroups()), (QStringList{"g2", "g3"}));
}

TEST_F(LibraryTest, RemoveRecentPathMarksOnlyThatUsersRecords) {
    for (const char *uid : {"u", "v"}) {
        Rule r = makeRule(QStringLiteral("d-") + uid, QString(uid), RuleKind::commonDir);
        r.sourceDirs = {"/data/x"};
        db.addRecentPath(r);
    }
    db.removeRecentPath("/data/X", "u"); // exact text only
    EXPECT_EQ(db.getRecentPaths("u").size(), 1);
    db.removeRecentPath("/data/x", "u");
    EXPECT_TRUE(db.getRecentPaths("u").isEmpty());
    EXPECT_EQ(db.getRecentPaths("v").size(), 1);
}

TEST_F(LibraryTest, SavesRefuseToReplaceAnotherOwnersOrABuiltInRecord) {
    put(protection("sys", std::nullopt, WatchdogLevel::system));
    put(makeRule("theirs", QStringLiteral("7"), RuleKind::fileTypeGroup));

    Rule onSystem = protection("sys", std::nullopt, WatchdogLevel::user);
    onSystem.isEnabled = false;
    EXPECT_THROW(db.saveWatchdogRule(onSystem), DatabaseError);
    Rule onTheirs = makeRule("theirs", QStringLiteral("42"));
    EXPECT_THROW(db.saveCustomFileTypeGroup(onTheirs), DatabaseError);
    Rule byTheirId = makeRule("mine", QStringLiteral("42"));
    byTheirId.id = s.store().rules().first(SqlFilter().equals("uuid", QStringLiteral("theirs")))->id;
    EXPECT_THROW(db.saveConditionTemplate(byTheirId), DatabaseError);

    EXPECT_EQ(db.getWatchdogRules("42").at(0).isEnabled, true);
    EXPECT_EQ(db.getCustomFileTypeGroups(QStringLiteral("7")).size(), 1);

    // The owner's own record is replaced as usual, and the stamp moves.
    Rule own = makeRule("mine", QStringLiteral("42"), RuleKind::watchdog);
    db.saveWatchdogRule(own);
    const DateTime firstStamp = own.updatedAt;
    Rule again = makeRule("mine", QStringLiteral("42"), RuleKind::watchdog);
    again.target = "/t";
    db.saveWatchdogRule(again);
    const QList<Rule> mine = s.store().rules().select(SqlFilter().equals("uuid", QStringLiteral("mine")));
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].target, QString("/t"));
    EXPECT_GE(mine[0].updatedAt, firstStamp);
}

TEST_F(LibraryTest, ClearUserDataRemovesOnlyThatUsersRecordsOfEveryCollection) {
    Store &store = s.store();
    for (const std::optional<QString> &uid :
         {std::optional<QString>("42"), std::optional<QString>("7"), std::optional<QString>(std::nullopt)}) {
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
    db.addUserDataClearedListener([&told](const QString &uid) { told << uid; });
    db.clearUserData("42");
    EXPECT_EQ(told, QStringList{"42"});
    const SqlFilter of42 = SqlFilter().equals("uid", QStringLiteral("42"));
    const int64_t left42 = store.rules().count(of42) + store.operationLogs().count(of42) +
                           store.retryTasks().count(of42) + store.fileSnapshots().count(of42) +
                           store.activityRecords().count(of42) + store.pendingExecutionTasks().count(of42) +
                           store.taskAudits().count(of42) + store.taskRollbackAttempts().count(of42);
    EXPECT_EQ(left42, 0);
    const int64_t others = store.rules().count() + store.operationLogs().count() +
                           store.retryTasks().count() + store.fileSnapshots().count() +
                           store.activityRecords().count() + store.pendingExecutionTasks().count() +
                           store.taskAudits().count() + store.taskRollbackAttempts().count();
    EXPECT_EQ(others, 2 * 8);
}

} // namespace
} // namespace quillmarsh
