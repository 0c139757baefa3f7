#include "services/engine/event_rule_index.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace quillmarsh {
namespace {

Rule ruleOf(const QString &name, int64_t priority, QList<RuleTriggerType> triggers,
            const QString &mode = QStringLiteral("event")) {
    Rule rule;
    rule.name = name;
    rule.priority = priority;
    rule.triggers = std::move(triggers);
    rule.triggerMode = mode;
    return rule;
}

QStringList namesOf(const QList<Rule> &rules) {
    QStringList names;
    for (const Rule &rule : rules) {
        names.append(rule.name);
    }
    return names;
}

// Each kind of event gets the rules in the event mode that name it, once each, by priority and
// then in list order; a list changed after it was indexed, even in place and to the same length,
// is indexed again.
TEST(EventRuleIndexTest, AnEventGetsTheRulesOfItsKindByPriorityAndAChangedListIsIndexedAgain) {
    using enum RuleTriggerType;
    QList<Rule> rules{ruleOf("late", 5, {onCreated}),
                      ruleOf("both", 1, {onCreated, onDeleted, onCreated}),
                      ruleOf("unnamed mode", 1, {onCreated}, QString()),
                      ruleOf("interval", 0, {onCreated}, QStringLiteral("interval")),
                      ruleOf("modified", 0, {onModified})};
    EventRuleIndex index;
    EXPECT_EQ(namesOf(index.taking(rules, onCreated)), (QStringList{"both", "unnamed mode", "late"}));
    EXPECT_EQ(namesOf(index.taking(rules, onDeleted)), QStringList{"both"});
    EXPECT_EQ(namesOf(index.taking(rules, onModified)), QStringList{"modified"});
    EXPECT_TRUE(index.taking(rules, manual).isEmpty());

    rules[1].triggers = {onModified};
    EXPECT_EQ(namesOf(index.taking(rules, onDeleted)), QStringList());
    EXPECT_EQ(namesOf(index.taking(rules, onModified)), (QStringList{"modified", "both"}));
    EXPECT_TRUE(index.taking({}, onModified).isEmpty());
}

} // namespace
} // namespace quillmarsh
