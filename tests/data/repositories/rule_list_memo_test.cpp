// Rule lists kept in memory: read once per user, read again after any write to the rule table.
#include "data/repositories/rule_list_memo.h"
#include "data/repositories/rule_repository.h"
#include "data/store_fixture.h"

#include <gtest/gtest.h>

namespace quillmarsh {
namespace {

using test::makeRule;
using test::uuidsOf;

// Checks when the memo reads from the repository and when it answers from memory. The memo is
// given countedLive as its reading function, which raises this counter and then does the normal
// live reading. Comparing the counter with the number of list requests shows which ones were
// served from memory.
int readings = 0;

QList<Rule> countedLive(RuleRepository &rules, const std::optional<QString> &uid) {
    ++readings;
    return RuleListMemo::live(rules, uid);
}

class RuleListMemoTest : public ::testing::Test {
protected:
    // The counter outlives each test, so it must start from zero here.
    void SetUp() override { readings = 0; }
    void save(const QString &uuid, const QString &uid, bool enabled = true) {
        Rule rule = makeRule(uuid, uid);
        rule.isEnabled = enabled;
        repo.saveRule(rule);
    }

    test::OpenStore s;
    RuleRepository repo{s.store()};
    RuleListMemo live{s.store(), &countedLive};
};

TEST_F(RuleListMemoTest, ReadsEachUserOnceUntilARuleIsWritten) {
    save("a", "u");
    save("b", "v");
    EXPECT_EQ(uuidsOf(live.of(QStringLiteral("u"))), QStringList{"a"});
    EXPECT_EQ(uuidsOf(live.of(QStringLiteral("u"))), QStringList{"a"});
    EXPECT_EQ(uuidsOf(live.of(QStringLiteral("v"))), QStringList{"b"});
    // Three requests but two readings: the second one for u came from memory.
    EXPECT_EQ(readings, 2);

    save("c", "u", false);
    EXPECT_EQ(uuidsOf(live.of(QStringLiteral("u"))), (QStringList{"a", "c"}));
    repo.deleteRuleByUuid(QStringLiteral("a"), QStringLiteral("u"));
    EXPECT_EQ(uuidsOf(live.of(QStringLiteral("u"))), QStringList{"c"});
    EXPECT_EQ(uuidsOf(live.of(QStringLiteral("v"))), QStringList{"b"});
    // One reading after the save and two after the deletion. User v is read again although only
    // u's rules changed, because a write drops the lists of all users.
    EXPECT_EQ(readings, 5);
}

TEST_F(RuleListMemoTest, EnabledReadingLeavesDisabledRulesOut) {
    RuleListMemo enabled{s.store(), &RuleListMemo::enabled};
    save("on", "u");
    save("off", "u", false);
    EXPECT_EQ(uuidsOf(enabled.of(QStringLiteral("u"))), QStringList{"on"});
}

TEST(RuleListMemoLifetime, AWriteAfterTheMemoIsGoneTouchesNothing) {
    test::OpenStore s;
    { RuleListMemo gone{s.store(), &RuleListMemo::live}; }
    // The memo has already been destroyed, so this write must not notify it.
    Rule rule = makeRule("a", QStringLiteral("u"));
    EXPECT_NO_THROW(RuleRepository(s.store()).saveRule(rule));
}

} // namespace
} // namespace quillmarsh
