// Automatic rules of one user: lists, lookups, saves, soft deletes and reordering.
#include "data/repositories/rule_repository.h"
#include "data/services/store/database_error.h"
#include "data/store_fixture.h"

#include <gtest/gtest.h>

namespace quillmarsh {
namespace {

using test::makeRule;
using test::uuidsOf;

// Exercises a rule repository on a store opened for the test, writing through the repository and
// checking results both through it and directly in the rules table. The add helper saves a rule
// with a chosen owner, priority and kind, while stored reads the raw row back, which is how soft
// deletes and refused changes become visible. The tests share one pattern: rows of a second user,
// of another letter case or of a template kind are mixed in, and the calls made for user "u" must
// leave them out. Saves are also checked for the id and time stamp they write into the caller's
// object.
class RuleRepositoryTest : public ::testing::Test {
protected:
    Rule add(const QString &uuid, const std::optional<QString> &uid, int64_t priority = 0,
             RuleKind kind = RuleKind::autoSort) {
        Rule rule = makeRule(uuid, uid, kind);
        rule.priority = priority;
        // Saving writes the new id and time stamp into rule, so the returned copy carries them for
        // later comparison.
        repo.saveRule(rule);
        return rule;
    }
    // Filters by uuid alone, so it also finds soft-deleted rows, templates and other users' rules.
    // The result is dereferenced unchecked, so the uuid must exist.
    Rule stored(const QString &uuid) { return *s.store().rules().first(SqlFilter().equals("uuid", uuid)); }

    // Must stay above repo, because members are initialised in declaration order and repo takes
    // its store from here.
    test::OpenStore s;
    RuleRepository repo{s.store()};
};

TEST_F(RuleRepositoryTest, ListsTheUsersLiveAutomaticRulesByPriority) {
    EXPECT_TRUE(repo.getAllRules("u").isEmpty());
    EXPECT_TRUE(repo.getEnabledRules("u").isEmpty());
    add("five", QStringLiteral("u"), 5);
    add("minus", QStringLiteral("u"), -1);
    Rule off = makeRule("off", QStringLiteral("u"));
    off.isEnabled = false;
    repo.saveRule(off);
    add("zero", QStringLiteral("u"), 0);
    add("other", QStringLiteral("v"), 1);
    // With priority -5 this would head the list if templates were not filtered out.
    add("template", QStringLiteral("u"), -5, RuleKind::conditionTemplate);
    add("case", QStringLiteral("U"), 2);
    repo.deleteRuleByUuid("zero", "u");

    EXPECT_EQ(uuidsOf(repo.getAllRules("u")), (QStringList{"minus", "off", "five"}));
    EXPECT_EQ(uuidsOf(repo.getEnabledRules(QStringLiteral("u"))), (QStringList{"minus", "five"}));
    // Without a user the owners are mixed and priority alone decides: -1, 1, 2, 5. The disabled
    // and the deleted rule stay out.
    EXPECT_EQ(uuidsOf(repo.getEnabledRules()), (QStringList{"minus", "other", "case", "five"}));
}

TEST_F(RuleRepositoryTest, LookupAndDeleteActOnlyOnTheUsersAutomaticRules) {
    add("mine", QStringLiteral("u"));
    add("theirs", QStringLiteral("v"));
    add("tmpl", QStringLiteral("u"), 0, RuleKind::conditionTemplate);

    EXPECT_TRUE(repo.getRuleByUuid("mine", "u"));
    EXPECT_FALSE(repo.getRuleByUuid("theirs", "u"));
    EXPECT_FALSE(repo.getRuleByUuid("tmpl", "u"));
    EXPECT_FALSE(repo.getRuleByUuid("mine", "U"));

    EXPECT_EQ(repo.deleteRuleByUuid("theirs", "u"), 0);
    EXPECT_EQ(repo.deleteRuleByUuid("tmpl", "u"), 0);
    EXPECT_EQ(repo.deleteRuleByUuid("missing", "u"), 0);
    EXPECT_FALSE(stored("theirs").isDeleted);
    EXPECT_FALSE(stored("tmpl").isDeleted);

    const DateTime before = stored("mine").updatedAt;
    EXPECT_EQ(repo.deleteRuleByUuid("mine", "u"), 1);
    EXPECT_FALSE(repo.getRuleByUuid("mine", "u"));
    EXPECT_TRUE(stored("mine").isDeleted);
    EXPECT_GT(stored("mine").updatedAt, before);
    // A row already marked deleted still matches, so the count is 1 again and not 0.
    EXPECT_EQ(repo.deleteRuleByUuid("mine", "u"), 1); // marked again
}

TEST_F(RuleRepositoryTest, SaveWritesTheIdBackAndAKnownUuidReplaces) {
    Rule first = add("same", QStringLiteral("u"));
    Rule second = makeRule("same", QStringLiteral("u"));
    const int64_t id = repo.saveRule(second);
    EXPECT_EQ(id, second.id);
    // A known uuid gets a new id, yet the count below stays 1: the old row is gone, so an id held
    // from before no longer fits.
    EXPECT_NE(id, first.id);
    EXPECT_EQ(s.store().rules().count(SqlFilter().equals("uuid", QStringLiteral("same"))), 1);
    EXPECT_NE(first.updatedAt, second.updatedAt);

    Rule foreign = makeRule("same", QStringLiteral("v"));
    // The uuid is unique across users, so saving it for "v" fails and must not take the row over
    // from "u".
    EXPECT_THROW(repo.saveRule(foreign), DatabaseError);
    EXPECT_EQ(stored("same").uid, QString("u"));
}

TEST_F(RuleRepositoryTest, SaveAllIsOneTransactionWithOneStamp) {
    add("theirs", QStringLiteral("v"));
    QList<Rule> rules{makeRule("a", QStringLiteral("u")), makeRule("b", QStringLiteral("u"))};
    const QList<int64_t> ids = repo.saveAllRules(rules);
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0], rules[0].id);
    EXPECT_EQ(ids[1], rules[1].id);
    EXPECT_EQ(stored("a").updatedAt, stored("b").updatedAt);

    // "c" would be valid alone and comes first; the clash on the second rule must undo it as well.
    QList<Rule> mixed{makeRule("c", QStringLiteral("u")), makeRule("theirs", QStringLiteral("u"))};
    EXPECT_THROW(repo.saveAllRules(mixed), DatabaseError);
    EXPECT_FALSE(s.store().rules().first(SqlFilter().equals("uuid", QStringLiteral("c"))));
}

TEST_F(RuleRepositoryTest, ReorderGivesPositionsAndSkipsUnknownOrForeignUuids) {
    add("a", QStringLiteral("u"), 9);
    add("b", QStringLiteral("u"), 9);
    add("theirs", QStringLiteral("v"), 9);
    add("tmpl", QStringLiteral("u"), 9, RuleKind::actionTemplate);
    // The priority is the index in this list, and skipped entries still use theirs up: "missing"
    // takes 1, so "b" gets 2.
    repo.updateRulesPriority({"a", "missing", "b", "theirs", "tmpl"}, "u");
    EXPECT_EQ(stored("a").priority, 0);
    EXPECT_EQ(stored("b").priority, 2);
    EXPECT_EQ(stored("theirs").priority, 9);
    EXPECT_EQ(stored("tmpl").priority, 9);
}

} // namespace
} // namespace quillmarsh
