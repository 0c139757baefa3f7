// The library items kept as rules: protection rules, templates, file type groups, common folders.
#include "data/repositories/library_repository.h"

#include "data/services/store/database_error.h"
#include "data/store_fixture.h"

#include <gtest/gtest.h>

namespace quillmarsh {
namespace {

using test::makeRule;
using test::OpenStore;
using test::uuidsOf;

// Checks how rules of different kinds share one table yet stay apart by kind, owner and deletion
// mark. Tests seed records with put, which writes straight to the table with a chosen creation
// time and so skips the ownership checks of the library's own saves. It returns the stored copy,
// whose id the delete calls need. Results are then read through the library and compared by uuid,
// in order.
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
    LibraryRepository library{s.store()};
};

TEST_F(LibraryTest, ProtectionRulesSystemFirstThenTheUsersNewestFirst) {
    put(protection("user-old", QStringLiteral("42"), WatchdogLevel::user), 1);
    put(protection("system", std::nullopt, WatchdogLevel::system), 0);
    put(protection("user-new", QStringLiteral("42"), WatchdogLevel::user), 2);
    put(protection("of-7", QStringLiteral("7"), WatchdogLevel::user), 3);
    // It has no owner, like the system rule, but its level is builtin, so the listing must leave
    // it out.
    put(protection("builtin-no-owner", std::nullopt, WatchdogLevel::builtin), 4);
    Rule gone = protection("deleted", QStringLiteral("42"), WatchdogLevel::user);
    gone.isDeleted = true;
    put(gone, 5);
    // The system rule leads although its time, 0, is the oldest; the user's rules follow with
    // second 2 before second 1. The rule of user 7, the builtin one and the deleted one are
    // absent.
    EXPECT_EQ(uuidsOf(library.getWatchdogRules("42")), (QStringList{"system", "user-new", "user-old"}));
}

TEST_F(LibraryTest, DeleteProtectionRuleOnlyForTheUsersOwn) {
    const Rule system = put(protection("system", std::nullopt, WatchdogLevel::system));
    const Rule own = put(protection("own", QStringLiteral("42"), WatchdogLevel::user));
    // Has the same owner as the deletable rule, so its kind alone must cause the refusal.
    const Rule tmpl = put(makeRule("tmpl", QStringLiteral("42"), RuleKind::conditionTemplate));
    EXPECT_FALSE(library.deleteWatchdogRule(system.id));
    EXPECT_FALSE(library.deleteWatchdogRule(tmpl.id));
    // An id that no record has gives false, not an exception.
    EXPECT_FALSE(library.deleteWatchdogRule(999));
    EXPECT_TRUE(library.deleteWatchdogRule(own.id));
    EXPECT_EQ(uuidsOf(library.getWatchdogRules("42")), QStringList{"system"});
    // Read from the table directly, since the protection rule listing would not show a template
    // wrongly marked as deleted.
    EXPECT_FALSE(s.store().rules().get(tmpl.id)->isDeleted);
}

TEST_F(LibraryTest, TemplatesByNameInCodeUnitOrderAndSavesSetTheKind) {
    for (const char *name : {"b", "B", "a"}) {
        // Starts with a kind that is neither template kind, so the check after saving proves that
        // the save sets the kind in the caller's object too.
        Rule r = makeRule(QStringLiteral("c-") + name, QStringLiteral("u"), RuleKind::autoSort);
        r.name = name;
        library.saveConditionTemplate(r);
        EXPECT_EQ(r.kind, RuleKind::conditionTemplate);
        r.uuid = QStringLiteral("a-") + name;
        // The first save left its id in r. Without a new uuid and a reset id, the action template
        // would collide with the condition template just stored instead of becoming a second
        // record.
        r.id = kAutoAssignId;
        library.saveActionTemplate(r);
    }
    // Capitals sort before small letters: B is 66, a is 97, b is 98. A sort ignoring case would
    // put a first.
    EXPECT_EQ(uuidsOf(library.getConditionTemplates("u")), (QStringList{"c-B", "c-a", "c-b"}));
    EXPECT_EQ(uuidsOf(library.getActionTemplates("u")), (QStringList{"a-B", "a-a", "a-b"}));
    EXPECT_TRUE(library.getConditionTemplates("U").isEmpty());

    library.deleteConditionTemplate("a-a"); // an action template: untouched
    library.deleteConditionTemplate("c-a");
    const Rule actionB = library.getActionTemplates("u").at(0);
    // Passes a condition template's id to the action delete, which must leave it alone; c-b is
    // still listed below.
    library.deleteActionTemplate(s.store().rules().first(SqlFilter().equals("uuid", QStringLiteral("c-b")))->id);
    library.deleteActionTemplate(actionB.id);
    EXPECT_EQ(uuidsOf(library.getConditionTemplates("u")), (QStringList{"c-B", "c-b"}));
    EXPECT_EQ(uuidsOf(library.getActionTemplates("u")), (QStringList{"a-a", "a-b"}));
}

TEST_F(LibraryTest, FileTypeGroupsOldestFirstOfOneOrEveryOwner) {
    // Stored in the order 2, 1, 3, so that insertion order cannot pass for creation order.
    put(makeRule("g2", QStringLiteral("u"), RuleKind::fileTypeGroup), 2);
    const Rule g1 = put(makeRule("g1", QStringLiteral("v"), RuleKind::fileTypeGroup), 1);
    put(makeRule("g3", QStringLiteral("u"), RuleKind::fileTypeGroup), 3);
    // Without an owner argument the groups of all users are returned, here u and v mixed by time.
    EXPECT_EQ(uuidsOf(library.getCustomFileTypeGroups()), (QStringList{"g1", "g2", "g3"}));
    EXPECT_EQ(uuidsOf(library.getCustomFileTypeGroups(QStringLiteral("u"))), (QStringList{"g2", "g3"}));
    library.deleteCustomFileTypeGroup(g1.id);
    EXPECT_EQ(uuidsOf(library.getCustomFileTypeGroups()), (QStringList{"g2", "g3"}));
}

TEST_F(LibraryTest, RemoveRecentPathMarksOnlyThatUsersRecords) {
    for (const char *uid : {"u", "v"}) {
        Rule r = makeRule(QStringLiteral("d-") + uid, QString(uid), RuleKind::commonDir);
        r.sourceDirs = {"/data/x"};
        library.addRecentPath(r);
    }
    library.removeRecentPath("/data/X", "u"); // exact text only
    EXPECT_EQ(library.getRecentPaths("u").size(), 1);
    library.removeRecentPath("/data/x", "u");
    EXPECT_TRUE(library.getRecentPaths("u").isEmpty());
    EXPECT_EQ(library.getRecentPaths("v").size(), 1);
}

TEST_F(LibraryTest, SavesRefuseToReplaceAnotherOwnersOrABuiltInRecord) {
    put(protection("sys", std::nullopt, WatchdogLevel::system));
    put(makeRule("theirs", QStringLiteral("7"), RuleKind::fileTypeGroup));

    // Shares its uuid with the stored system rule but claims the user level, so the refusal must
    // look at the stored record and not at the level passed in.
    Rule onSystem = protection("sys", std::nullopt, WatchdogLevel::user);
    onSystem.isEnabled = false;
    EXPECT_THROW(library.saveWatchdogRule(onSystem), DatabaseError);
    Rule onTheirs = makeRule("theirs", QStringLiteral("42"));
    EXPECT_THROW(library.saveCustomFileTypeGroup(onTheirs), DatabaseError);
    Rule byTheirId = makeRule("mine", QStringLiteral("42"));
    // The uuid is new but the id belongs to user 7's record, so a check by uuid alone would miss
    // this collision.
    byTheirId.id = s.store().rules().first(SqlFilter().equals("uuid", QStringLiteral("theirs")))->id;
    EXPECT_THROW(library.saveConditionTemplate(byTheirId), DatabaseError);

    // The refused saves must also leave the stored records as they were: the system rule is still
    // enabled and user 7 still has the group.
    EXPECT_EQ(library.getWatchdogRules("42").at(0).isEnabled, true);
    EXPECT_EQ(library.getCustomFileTypeGroups(QStringLiteral("7")).size(), 1);

    // The owner's own record is replaced as usual, and the stamp moves.
    Rule own = makeRule("mine", QStringLiteral("42"), RuleKind::watchdog);
    // The earlier save under this uuid was refused, so this one inserts and the next one replaces.
    library.saveWatchdogRule(own);
    const DateTime firstStamp = own.updatedAt;
    Rule again = makeRule("mine", QStringLiteral("42"), RuleKind::watchdog);
    again.target = "/t";
    library.saveWatchdogRule(again);
    const QList<Rule> mine = s.store().rules().select(SqlFilter().equals("uuid", QStringLiteral("mine")));
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].target, QString("/t"));
    // Equality is allowed because both saves can fall on the same clock reading.
    EXPECT_GE(mine[0].updatedAt, firstStamp);
}

} // namespace
} // namespace quillmarsh
