// Library items written as cloud payloads and read back through the adapters.
#include "services/library/cloud_item_adapters.h"
#include "services/library/cloud_payloads.h"

#include <gtest/gtest.h>

using namespace quillmarsh;
using cloud_payloads::Json;

namespace {

// Writes Rule values as JSON payloads, checks the exact keys and values, then wraps the payloads
// in a SyncDataItem and reads them back through the matching adapter. The key lists are compared
// in iteration order, so a missing, an extra or a moved key fails a test. Hand-written JSON with
// unknown names or absent keys goes through the same adapters to pin their fallbacks. The tests
// share no state: each builds its own rule, often from fullRule, and alters that copy.
std::vector<std::string> keysOf(const Json &object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) {
        keys.push_back(it.key());
    }
    return keys;
}

// The outcome of the parse is not looked at, so pass only valid ISO 8601 text. Expected dates are
// built here too, which makes them comparable with those that itemOf sets.
DateTime at(const QString &text) {
    DateTime value;
    DateTime::parseIso8601(text, value);
    return value;
}

// The created and updated dates differ by a day on purpose: an adapter that mixed them up would
// fail the createdAt check in the round trip.
SyncDataItem itemOf(const QString &id, Json payload) {
    SyncDataItem item;
    item.id = id;
    item.payload = std::move(payload);
    item.createdAt = at("2026-03-01T10:00:00");
    item.updatedAt = at("2026-03-02T10:00:00");
    return item;
}

// Sets each optional field that a rule template can carry, so its payload has the full eleven
// keys. Tests that need a gap or damage change their own copy. The source folders appear only in
// sourceDirsMeta; sourceDirs itself is left unset.
Rule fullRule() {
    Rule rule;
    rule.uuid = "rule-1";
    rule.name = "Invoices";
    rule.description = "pdf bills";
    rule.triggers = {RuleTriggerType::onCreated, RuleTriggerType::scheduled};
    rule.matchMode = RuleMatchMode::any;
    rule.debounceSeconds = 7;
    ConditionItem condition;
    condition.type = ConditionType::extensionFilter;
    condition.operator_ = ConditionOperator::contains;
    condition.value = "pdf";
    rule.conditions = {condition};
    ActionItem action;
    action.type = ActionType::copyFile;
    action.destination = "/data/out";
    action.conflictStrategy = ConflictResolution::rename;
    // This is JSON held as text, and the payload keeps it as a string instead of nesting an
    // object.
    action.params = R"({"subPath":"{year}"})";
    rule.actions = {action};
    rule.conditionsJson = R"([{"type":"ext","op":"contains","value":"pdf","isGroup":false}])";
    // The second entry has no path. Reading the payload back must yield the one folder "/data/in",
    // so an entry without a path adds nothing to sourceDirs.
    rule.sourceDirsMeta = R"([{"path":"/data/in","includeSubfolders":false},{"includeSubfolders":true}])";
    rule.triggerMode = "calendar";
    rule.scheduleConfig = R"({"type":"calendar","time":"10:00"})";
    return rule;
}

} // namespace

TEST(CloudPayloadsTest, RuleTemplateKeysStandInOrderAndOptionalOnesOnlyWhenUsable) {
    const Json full = cloud_payloads::ruleTemplatePayload(fullRule());
    EXPECT_EQ(keysOf(full), (std::vector<std::string>{"name", "description", "conditions", "actions", "triggers",
                                                      "debounceSeconds", "matchMode", "conditionsJson",
                                                      "sourceDirsMeta", "triggerMode", "scheduleConfig"}));
    // Triggers travel under names of their own, onCreated as "Create" for instance, and keep the
    // order of the rule's list. Condition types travel under their enumerator names.
    EXPECT_EQ(full["triggers"], Json::parse(R"(["Create","Scheduled"])"));
    EXPECT_EQ(full["matchMode"], "any");
    // "label" is written although fullRule sets none, and so is "renameTemplate" in the action
    // below: inside a condition or an action, an unset field does not drop its key.
    EXPECT_EQ(keysOf(full["conditions"][0]), (std::vector<std::string>{"type", "operator", "value", "label"}));
    EXPECT_EQ(full["conditions"][0]["type"], "extensionFilter");
    EXPECT_EQ(full["actions"][0]["conflictStrategy"], "rename");
    EXPECT_EQ(full["actions"][0]["params"], R"({"subPath":"{year}"})");
    EXPECT_EQ(keysOf(full["actions"][0]),
              (std::vector<std::string>{"type", "destination", "conflictStrategy", "renameTemplate", "params"}));

    // Four kinds of unusable value, one per optional key: empty text, malformed JSON, an empty
    // mode and no value. Each drops its key without an exception, which leaves the first seven of
    // the eleven.
    Rule damaged = fullRule();
    damaged.sourceDirsMeta = "";
    damaged.conditionsJson = "{not json";
    damaged.triggerMode = "";
    damaged.scheduleConfig = std::nullopt;
    EXPECT_EQ(keysOf(cloud_payloads::ruleTemplatePayload(damaged)),
              (std::vector<std::string>{"name", "description", "conditions", "actions", "triggers",
                                        "debounceSeconds", "matchMode"}));
}

// Malformed condition text is merely left out of a rule template, but a condition template is
// refused for it. A schedule has to be an object: "[1,2]" parses well and still throws.
TEST(CloudPayloadsTest, ScheduleOrConditionTextThatIsNoJsonObjectRefusesThePayload) {
    Rule rule = fullRule();
    rule.scheduleConfig = "[1,2]";
    EXPECT_THROW(cloud_payloads::ruleTemplatePayload(rule), cloud_payloads::PayloadError);
    rule.kind = RuleKind::conditionTemplate;
    rule.conditionsJson = "[oops";
    EXPECT_THROW(cloud_payloads::conditionTemplatePayload(rule), cloud_payloads::PayloadError);
}

TEST(CloudPayloadsTest, RuleTemplateRoundTripsAndFallsBackOnUnknownNames) {
    const Rule original = fullRule();
    // Without an argument toRule keeps the item's id as the uuid. The rule comes back disabled and
    // with no owner; the payload has no key for either.
    const Rule back = RuleTemplateAdapter(itemOf("rule-1", cloud_payloads::ruleTemplatePayload(original))).toRule();
    EXPECT_EQ(back.uuid, "rule-1");
    EXPECT_FALSE(back.isEnabled);
    EXPECT_FALSE(back.uid.has_value());
    EXPECT_EQ(back.name, original.name);
    EXPECT_EQ(back.conditions, original.conditions);
    EXPECT_EQ(back.actions, original.actions);
    EXPECT_EQ(back.triggers, original.triggers);
    EXPECT_EQ(back.matchMode, RuleMatchMode::any);
    EXPECT_EQ(back.debounceSeconds, 7);
    // The original never set sourceDirs, so this list can only be derived from sourceDirsMeta.
    EXPECT_EQ(back.sourceDirs, QStringList{"/data/in"});
    EXPECT_EQ(back.triggerMode, "calendar");
    EXPECT_EQ(back.createdAt, at("2026-03-01T10:00:00"));

    // Each name here except "Modify" is unknown, the number has a fraction, params is an object
    // instead of text, and the last action is no object at all. Reading must not throw:
    // "Sometimes" becomes manual, 4.9 is cut to 4, "teleport" becomes moveFile, and the stray 5 is
    // skipped, leaving one action.
    const Json odd = Json::parse(R"({"triggers":["Modify","Sometimes"],"matchMode":"either","debounceSeconds":4.9,
        "conditions":[{"type":"colour","operator":"resembles"}],
        "actions":[{"type":"teleport","conflictStrategy":"ask","params":{"mode":"permanent"}}, 5]})");
    const Rule read = RuleTemplateAdapter(itemOf("x", odd)).toRule(true);
    EXPECT_EQ(read.triggers, (QList<RuleTriggerType>{RuleTriggerType::onModified, RuleTriggerType::manual}));
    // An unknown match mode reads as any, whereas a condition template without "logic" reads as
    // all.
    EXPECT_EQ(read.matchMode, RuleMatchMode::any);
    EXPECT_EQ(read.debounceSeconds, 4);
    EXPECT_EQ(read.conditions.at(0).type, ConditionType::fileNameMatch);
    EXPECT_EQ(read.conditions.at(0).operator_, ConditionOperator::equals);
    ASSERT_EQ(read.actions.size(), 1);
    EXPECT_EQ(read.actions.at(0).type, ActionType::moveFile);
    EXPECT_EQ(read.actions.at(0).conflictStrategy, ConflictResolution::rename);
    EXPECT_EQ(read.actions.at(0).params, R"({"mode":"permanent"})");
    // Passing true asks for a copy, which gets a fresh uuid and a suffix on its name. The payload
    // has no name, so the suffix stands alone.
    EXPECT_NE(read.uuid, "x");
    EXPECT_EQ(read.name, " (副本)");
    EXPECT_TRUE(read.sourceDirs.isEmpty());
    EXPECT_FALSE(read.sourceDirsMeta.has_value());
    EXPECT_EQ(read.triggerMode, "event");
}

TEST(CloudPayloadsTest, ConditionTemplateLogicAndTreeAsTextOrArray) {
    Rule rule;
    rule.kind = RuleKind::conditionTemplate;
    rule.name = "Photos";
    rule.matchMode = RuleMatchMode::any;
    rule.conditionsJson = R"([{"type":"ext","value":"jpg"}])";
    const Json payload = cloud_payloads::conditionTemplatePayload(rule);
    EXPECT_EQ(keysOf(payload), (std::vector<std::string>{"name", "description", "logic", "conditionsJson"}));
    // The match mode any is written as "OR" here, not as "any" as in a rule template, and the
    // condition text becomes a real JSON array.
    EXPECT_EQ(payload["logic"], "OR");
    EXPECT_TRUE(payload["conditionsJson"].is_array());

    const Rule fromArray = CloudConditionTemplateAdapter(itemOf("c1", payload)).toLocal("42");
    EXPECT_EQ(fromArray.matchMode, RuleMatchMode::any);
    // The array is turned back into compact text with its keys in order, so it equals the
    // original, which was written without spaces.
    EXPECT_EQ(fromArray.conditionsJson, R"([{"type":"ext","value":"jpg"}])");
    EXPECT_EQ(fromArray.uuid, "c1");
    EXPECT_EQ(fromArray.uid, "42");

    // The odd spacing shows that a tree sent as text is kept character for character; parsing and
    // rewriting it would lose the spaces.
    const QString asText = R"([ {"type": "name"} ])";
    const Rule fromText =
        CloudConditionTemplateAdapter(itemOf("c2", Json{{"conditionsJson", asText.toStdString()}})).toLocal("42");
    EXPECT_EQ(fromText.conditionsJson, asText);
    EXPECT_EQ(fromText.matchMode, RuleMatchMode::all);
    EXPECT_EQ(CloudConditionTemplateAdapter(itemOf("c3", Json::object())).toLocal("").conditionsJson, "[]");

    // A condition template always carries its tree: no value becomes an empty array, where a rule
    // template would omit the key.
    Rule empty = rule;
    empty.conditionsJson = std::nullopt;
    EXPECT_EQ(cloud_payloads::conditionTemplatePayload(empty)["conditionsJson"], Json::array());
}

TEST(CloudPayloadsTest, ActionTemplateCopyAndTheOtherKinds) {
    Rule actions = fullRule();
    actions.kind = RuleKind::actionTemplate;
    const Json payload = cloud_payloads::actionTemplatePayload(actions);
    // The rule also has conditions, triggers and a schedule, but an action template takes none of
    // them along.
    EXPECT_EQ(keysOf(payload), (std::vector<std::string>{"name", "description", "actions"}));
    const CloudActionTemplateAdapter adapter(itemOf("a1", payload));
    const Rule same = adapter.toLocal("7");
    EXPECT_EQ(same.uuid, "a1");
    EXPECT_EQ(same.actions, actions.actions);
    const Rule copy = adapter.toLocal("7", true);
    EXPECT_NE(copy.uuid, "a1");
    EXPECT_EQ(copy.name, "Invoices (副本)");
    // Text where a list belongs reads as no actions and does not throw.
    EXPECT_TRUE(CloudActionTemplateAdapter(itemOf("a2", Json{{"actions", "none"}})).actions().isEmpty());

    Rule group;
    group.name = "Images";
    group.extensions = {".jpg", ".png"};
    const Json groupPayload = cloud_payloads::fileTypeGroupPayload(group);
    EXPECT_EQ(keysOf(groupPayload), (std::vector<std::string>{"name", "extensions"}));
    EXPECT_EQ(CloudFileTypeGroupAdapter(itemOf("g", groupPayload)).extensions(), group.extensions);
    EXPECT_EQ(CloudCommonDirAdapter(itemOf("d", cloud_payloads::commonDirPayload("/a/b"))).path(), "/a/b");
    EXPECT_EQ(CloudCommonDirAdapter(itemOf("d", Json::object())).path(), "");

    Rule guard;
    guard.kind = RuleKind::watchdog;
    guard.target = "/secret";
    guard.watchdogType = WatchdogType::file;
    guard.watchdogNature = WatchdogNature::whitelist;
    guard.isEnabled = false;
    const Json guardPayload = cloud_payloads::watchdogRulePayload(guard);
    EXPECT_EQ(keysOf(guardPayload), (std::vector<std::string>{"target", "type", "nature", "isEnabled", "description"}));
    EXPECT_EQ(guardPayload["type"], "file");
    EXPECT_EQ(guardPayload["nature"], "whitelist");
    // An unknown type falls back to dir, and the absent keys give an enabled blacklist rule at
    // user level.
    const Rule defaults = CloudWatchdogRuleAdapter(itemOf("w", Json{{"type", "drive"}})).toLocal("9");
    EXPECT_TRUE(defaults.isEnabled);
    EXPECT_EQ(defaults.watchdogType, WatchdogType::dir);
    EXPECT_EQ(defaults.watchdogNature, WatchdogNature::blacklist);
    EXPECT_EQ(defaults.watchdogLevel, WatchdogLevel::user);
    EXPECT_EQ(defaults.uuid, "w");
}
