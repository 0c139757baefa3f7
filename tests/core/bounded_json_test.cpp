/*
 * Checks that stored JSON that is nested too deeply or holds numbers beyond a double is refused
 * like malformed text. The first test fixes the limits on parseStoredJson itself. The second feeds
 * such texts to the readers of conditions, actions, schedules and lists, which must give their
 * empty or refused result.
 */
#include "core/bounded_json.h"
#include "data/models/task_record_json.h"
#include "data/services/store/codecs/stored_value.h"
#include "services/actions/action_params.h"
#include "services/conditions/condition_params.h"
#include "services/conditions/condition_tree.h"
#include "services/engine/rule_scope.h"
#include "services/automation/schedule_config.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmarsh {
namespace {

std::string nested(int depth, const std::string &inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

const std::string kDeep = nested(100000);
// The largest double is about 1.8e308, so 1e400 has no finite value.
const std::string kOutOfRange = "[1e400]";

TEST(BoundedJsonTest, ReadsOnlyTextsWithinDepthAndRange) {
    struct Case {
        std::string text;
        bool readable;
    };
    // The first two cases sit on either side of the depth limit. In the case with 1000 braces, the
    // escaped quote does not end the text, so the braces do not nest.
    const Case cases[] = {
        {nested(kMaxStoredJsonDepth), true},
        {nested(kMaxStoredJsonDepth + 1), false},
        {kDeep, false},
        {"{\"a\":1e400}", false},
        {"-1e999", false},
        {"[\"" + std::string(100000, '[') + "\"]", true}, // brackets inside a text do not nest
        {"[\"\\\"" + std::string(1000, '{') + "\"]", true},
        {"[1,", false},
    };
    for (const Case &c : cases) {
        std::string why;
        const nlohmann::json value = parseStoredJson(c.text, &why);
        EXPECT_EQ(!value.is_discarded(), c.readable) << c.text.substr(0, 40);
        EXPECT_EQ(why.empty(), c.readable) << why;
    }
    std::string why;
    parseStoredJson(kDeep, &why);
    EXPECT_NE(why.find("512"), std::string::npos) << why;
}

// Every stored text reads a deep or out-of-range value as undecodable, the way it reads bad JSON.
TEST(BoundedJsonTest, StoredTextsReadHostileJsonAsUndecodable) {
    for (const std::string &text : {kDeep, kOutOfRange, std::string("{\"x\":") + kDeep + "}"}) {
        const QString stored = QString::fromStdString(text);
        const ConditionTree tree = buildConditionTree(stored, RuleMatchMode::all);
        // ASSERT stops the test here, since reading an absent refusal on the next line would be
        // undefined.
        ASSERT_TRUE(tree.refusal.has_value());
        EXPECT_FALSE(tree.refusal->matches);

        ActionItem action;
        action.params = stored;
        EXPECT_FALSE(decodeActionParams(action).has_value());
        EXPECT_FALSE(parseJsonParams(stored).has_value());
        EXPECT_FALSE(ScheduleConfig::parse(stored).has_value());
        EXPECT_TRUE(rule_scope::parseSubfolderMeta(stored).isEmpty());
        EXPECT_TRUE(storage::decodeList<QString>(text).isEmpty());
        QString error;
        // An empty list alone could be a valid stored value; the error text tells the two apart.
        EXPECT_TRUE(readIntList(stored, &error).empty());
        EXPECT_FALSE(error.isEmpty()) << text.substr(0, 20);
    }
    EXPECT_FALSE(ScheduleConfig::parse(QStringLiteral("{\"intervalMinutes\":1e400}")).has_value());
}

} // namespace
} // namespace quillmarsh
