/*
 * Pins the words, JSON keys and key order with which ToolService reads conditions and actions from
 * requests and writes rules, actions, logs and envelopes. The tests call its static helpers
 * directly, so no service has to be built. Parsing turns a request object into an item that holds
 * its params as text; that text is decoded again before a summary is made, and the serializers put
 * label, summary and params together. The last test covers how ToolGrants reads confirmations from
 * a request.
 */
#include "services/tool_models/mcp_tool_exception.h"
#include "services/tools/tool_service.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

// Gives the keys in the order the object holds them, so comparing the result checks order as well
// as presence.
std::vector<std::string> keysOf(const ToolJson &object) {
    std::vector<std::string> keys;
    for (const auto &[key, value] : object.items()) {
        keys.push_back(key);
    }
    return keys;
}

// An item holds its params as JSON text, so the object is dumped here. A null value leaves params
// unset, which is not the same as storing the text "null" or "{}".
ActionItem action(ActionType type, std::optional<QString> destination, const ToolJson &params,
                  std::optional<QString> renameTemplate = std::nullopt) {
    ActionItem item;
    item.type = type;
    item.destination = std::move(destination);
    item.renameTemplate = std::move(renameTemplate);
    if (!params.is_null()) {
        item.params = QString::fromStdString(params.dump());
    }
    return item;
}

// Decodes the params first because _actionSummary takes them as a separate argument, so these
// checks cover decoding and wording together.
QString summaryOf(const ActionItem &item) {
    return ToolService::_actionSummary(item, ToolService::_decodeActionParams(item));
}

// Joins code and message into one string beside the status, as in {400, "INVALID_PARAMETER Unknown
// action type: cp"}. Status 0 means the call raised nothing; an exception of another type passes
// through and fails the test.
template <typename Call> std::pair<int, QString> refusal(Call call) {
    try {
        call();
    } catch (const McpToolException &error) {
        return {error.statusCode(), error.code() + " " + error.message()};
    }
    return {0, QString()};
}

} // namespace

TEST(ToolRecordForms, ConditionInputsBecomeAnItemAndAFlatTreeEntry) {
    // "size" is a short word for fileSizeCheck. The item takes the enum value, while the tree
    // entry keeps the short word and gains isGroup.
    const ToolJson sized = ToolJson::parse(R"({"type":"size","op":"greaterThan","value":"10MB"})");
    const ConditionItem item = ToolService::_parseConditionItem(sized);
    EXPECT_EQ(item.type, ConditionType::fileSizeCheck);
    EXPECT_EQ(item.operator_, ConditionOperator::greaterThan);
    EXPECT_EQ(item.value, "10MB");
    EXPECT_EQ(item.label, std::nullopt);
    EXPECT_EQ(ToolService::_conditionToJson(sized).dump(),
              R"({"type":"size","op":"greaterThan","value":"10MB","isGroup":false})");

    // The item holds its value as text, so 5 becomes "5", while the tree keeps the number. The
    // long type name is written as "size", a missing op means equals, and the label follows
    // isGroup and appears only when one was given.
    const ToolJson numeric = ToolJson::parse(R"({"type":"fileSizeCheck","value":5,"label":"small"})");
    EXPECT_EQ(ToolService::_parseConditionItem(numeric).value, "5");
    EXPECT_EQ(ToolService::_parseConditionItem(numeric).operator_, ConditionOperator::equals);
    EXPECT_EQ(ToolService::_conditionToJson(numeric).dump(),
              R"({"type":"size","op":"equals","value":5,"isGroup":false,"label":"small"})");

    // Aliases keep their own word in the tree; a missing type is a file-name condition.
    const ToolJson content = ToolJson::parse(R"({"type":"content","op":"fuzzy"})");
    EXPECT_EQ(ToolService::_parseConditionItem(content).type, ConditionType::contentKeywordMatch);
    // An unknown operator counts as equals in the item, yet the tree still shows "fuzzy" as it was
    // sent.
    EXPECT_EQ(ToolService::_parseConditionItem(content).operator_, ConditionOperator::equals);
    EXPECT_EQ(ToolService::_conditionToJson(content).dump(),
              R"({"type":"content","op":"fuzzy","value":null,"isGroup":false})");
    EXPECT_EQ(ToolService::_parseConditionItem(ToolJson::object()).type, ConditionType::fileNameMatch);
}

// A wrong type word would change what a rule matches or does, so it is an error. Operators,
// conflict strategies and triggers have a default to fall back on instead.
TEST(ToolRecordForms, UnknownTypeWordsAreRefusedWhileOtherWordsFallBack) {
    EXPECT_EQ(refusal([] { ToolService::_parseConditionType("Ext"); }),
              std::make_pair(400, QString("INVALID_PARAMETER Unknown condition type: Ext")));
    EXPECT_EQ(refusal([] { ToolService::_parseActionType("cp"); }),
              std::make_pair(400, QString("INVALID_PARAMETER Unknown action type: cp")));
    // The item parser lets the refusal of its type word through. "Move" with a capital is not
    // accepted, so the words are matched by exact case.
    EXPECT_EQ(refusal([] { ToolService::_parseActionItem(ToolJson{{"type", "Move"}}); }).first, 400);

    // Types can be given by a short word such as "path" or by the full enum name.
    EXPECT_EQ(ToolService::_parseConditionType("path"), ConditionType::pathExclude);
    EXPECT_EQ(ToolService::_parseConditionType("fileAttributesCheck"), ConditionType::fileAttributesCheck);
    EXPECT_EQ(ToolService::_parseActionType("copy"), ActionType::copyFile);
    EXPECT_EQ(ToolService::_parseActionType("vacuumDir"), ActionType::vacuumDir);
    EXPECT_EQ(ToolService::_parseConditionOperator("Contains"), ConditionOperator::equals);
    // An unknown strategy becomes rename, so a word like "replace" does not lead to an overwrite.
    EXPECT_EQ(ToolService::_parseConflictStrategy("replace"), ConflictResolution::rename);
    EXPECT_EQ(ToolService::_parseConflictStrategy("version"), ConflictResolution::version);
    EXPECT_EQ(ToolService::_parseTriggerType("scheduled"), RuleTriggerType::scheduled);
    EXPECT_EQ(ToolService::_parseTriggerType("hourly"), RuleTriggerType::onCreated);
}

TEST(ToolRecordForms, ActionInputsKeepTheirFieldsAndParamsText) {
    // The template stays inside the params and is not copied to renameTemplate, but the summary
    // still finds it there. The conflict strategy was left out and becomes rename.
    const ActionItem rename = ToolService::_parseActionItem(
        ToolJson::parse(R"({"type":"rename","params":{"template":"{Date}_{FileName}"}})"));
    EXPECT_EQ(rename.type, ActionType::renameFile);
    EXPECT_EQ(rename.renameTemplate, std::nullopt);
    EXPECT_EQ(rename.conflictStrategy, ConflictResolution::rename);
    EXPECT_EQ(summaryOf(rename), "New filename: {Date}_{FileName}");

    // No type is given, so the action is a move. A JSON null for params counts as no params at
    // all.
    const ActionItem move = ToolService::_parseActionItem(
        ToolJson::parse(R"({"destination":"/sorted","conflict_strategy":"overwrite","params":null})"));
    EXPECT_EQ(move.type, ActionType::moveFile);
    EXPECT_EQ(move.destination, "/sorted");
    EXPECT_EQ(move.conflictStrategy, ConflictResolution::overwrite);
    EXPECT_EQ(move.params, std::nullopt);
}

TEST(ToolRecordForms, LabelsAndSummariesOfEveryActionType) {
    struct Case {
        ActionItem item;
        const char *label;
        // Also names the case in the failure trace, since several cases share one action type.
        const char *summary;
    };
    const ToolJson none = nullptr;
    // A blank subPath or folderName counts as missing, but one that is used keeps its spaces,
    // hence "/t/{Year} ". A move without a destination takes "target" from its params. An unzip
    // uses its destination only when targetMode is "custom": the same "/x" otherwise reads as the
    // current folder. Cleanup needs the boolean true, so the string "true" leaves the plain
    // "Compress to: ZIP". Attributes set to "ignore" are left out, and with none remaining the
    // label stands in for the summary.
    const std::vector<Case> cases = {
        {action(ActionType::copyFile, "/dest", ToolJson{{"subPath", " "}}), "Copy to...", "Copy to: /dest"},
        {action(ActionType::moveFile, std::nullopt, ToolJson{{"target", "/t"}, {"subPath", "{Year} "}}),
         "Move to...", "Move to: /t/{Year} "},
        {action(ActionType::moveFile, std::nullopt, none), "Move to...", "Move to: Unspecified"},
        {action(ActionType::deleteFile, std::nullopt, ToolJson{{"mode", "permanent"}}), "Delete file",
         "Delete mode: Permanently delete"},
        {action(ActionType::deleteFile, std::nullopt, none), "Delete file",
         "Delete mode: Move to recycle bin"},
        {action(ActionType::createDir, std::nullopt, ToolJson{{"basePath", "/base"}, {"folderName", "new"}}),
         "Create folder", "Create directory: /base/new"},
        {action(ActionType::createDir, std::nullopt, ToolJson{{"folderName", " "}}), "Create folder",
         "Create directory: Unspecified"},
        {action(ActionType::renameFile, std::nullopt, ToolJson{{"regex", "a+"}}, "{FileName}"), "Rename",
         "New filename: {FileName} (regex: /a+/ → )"},
        {action(ActionType::renameFile, std::nullopt, none), "Rename", "New filename: [original filename]"},
        {action(ActionType::unzip, "/x", ToolJson{{"targetMode", "custom"}, {"postAction", "delete"}}),
         "Extract archive", "Extract to: /x; Post: Delete original archive"},
        {action(ActionType::unzip, "/x", none), "Extract archive",
         "Extract to: Current folder; Post: Keep original archive"},
        {action(ActionType::compress, std::nullopt, ToolJson{{"format", "7z"}, {"cleanup", true}}),
         "Compress archive", "Compress to: 7Z, delete original after success"},
        {action(ActionType::compress, std::nullopt, ToolJson{{"cleanup", "true"}}), "Compress archive",
         "Compress to: ZIP"},
        {action(ActionType::vacuumDir, std::nullopt, none), "[Deprecated] Clean empty dirs",
         "[Deprecated] Clean empty dirs"},
        {action(ActionType::forceRemoveReadOnly, std::nullopt, none), "Remove read-only",
         "Remove file read-only attribute"},
        {action(ActionType::modifyFileAttributes, std::nullopt,
                ToolJson{{"readOnly", "add"}, {"hidden", "remove"}}),
         "Modify file attributes", "Modify attributes: ReadOnly:Add, Hidden:Remove"},
        {action(ActionType::modifyFileAttributes, std::nullopt,
                ToolJson{{"readOnly", "ignore"}, {"hidden", "ignore"}}),
         "Modify file attributes", "Modify file attributes"},
        {action(ActionType::intercept, std::nullopt, none), "intercept", "intercept"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.summary);
        // One summary holds an arrow outside ASCII, so the expected texts are decoded as UTF-8.
        EXPECT_EQ(ToolService::_actionLabel(c.item.type), QString::fromUtf8(c.label));
        EXPECT_EQ(summaryOf(c.item), QString::fromUtf8(c.summary));
    }
}

TEST(ToolRecordForms, ActionOutputMarksTheStepsThatEndTheChain) {
    // Destination and template are blank and the params are not JSON. All three keys are left out,
    // and the bad params do not make the call fail.
    ActionItem unreadable = action(ActionType::copyFile, " ", nullptr, "  ");
    // Set directly because the builder can only store valid JSON.
    unreadable.params = "{not json";
    const ToolJson copy = ToolService::_serializeAction(2, unreadable);
    EXPECT_EQ(keysOf(copy), (std::vector<std::string>{"index", "type", "label", "summary", "is_terminal"}));
    EXPECT_EQ(copy["index"], 2);
    EXPECT_FALSE(copy["is_terminal"]);

    // With usable values the three optional keys follow is_terminal. The params keep the order
    // they were given in, "b" before "a".
    const ToolJson move = ToolService::_serializeAction(
        0, action(ActionType::moveFile, "/d", ToolJson{{"b", 1}, {"a", 2}}, "x"));
    EXPECT_EQ(keysOf(move), (std::vector<std::string>{"index", "type", "label", "summary", "is_terminal",
                                                      "destination", "rename_template", "params"}));
    EXPECT_EQ(move["params"].dump(), R"({"b":1,"a":2})");

    struct Case {
        ActionItem item;
        bool terminal;
    };
    // Moving and deleting take the file away, so nothing can follow them. Unzip ends the chain
    // only when its postAction is "delete"; compress does not end it, even with cleanup set.
    const std::vector<Case> cases = {
        {action(ActionType::moveFile, "/d", nullptr), true},
        {action(ActionType::deleteFile, std::nullopt, nullptr), true},
        {action(ActionType::renameFile, std::nullopt, nullptr, "{FileName}"), false},
        {action(ActionType::unzip, std::nullopt, ToolJson{{"postAction", "delete"}}), true},
        {action(ActionType::unzip, std::nullopt, nullptr), false},
        {action(ActionType::compress, std::nullopt, ToolJson{{"cleanup", true}}), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(enumName(c.item.type).toStdString());
        EXPECT_EQ(ToolService::_serializeAction(0, c.item)["is_terminal"].get<bool>(), c.terminal);
    }
}

TEST(ToolRecordForms, RuleFormsWriteTheirKeysInOrderWithUtcTimes) {
    Rule rule;
    rule.uuid = "r-1";
    rule.name = "Tidy";
    // An empty trigger mode is written as "event".
    rule.triggerMode = "";
    rule.sourceDirs = {"/in"};
    rule.triggers = {RuleTriggerType::onModified};
    rule.conditions = {
        ConditionItem{ConditionType::extensionFilter, ConditionOperator::contains, "pdf", std::nullopt}};
    rule.actions = {action(ActionType::moveFile, "/out", nullptr)};

    const ToolJson summary = ToolService::_serializeRule(rule);
    EXPECT_EQ(keysOf(summary),
              (std::vector<std::string>{"uuid", "name", "priority", "is_enabled", "match_mode",
                                        "trigger_mode", "action_count", "condition_count", "actions"}));
    EXPECT_EQ(summary["trigger_mode"], "event");
    EXPECT_EQ(summary["match_mode"], "all");

    const ToolJson detail = ToolService::_serializeRuleDetail(rule);
    // The detail form must begin with the keys of the summary form in the same order, so the
    // expected list is built from the summary and then extended. A key added to _serializeRule has
    // to show up in both.
    std::vector<std::string> expected = keysOf(summary);
    for (const char *key : {"description", "source_dirs", "source_dirs_meta", "triggers", "conditions_json",
                            "conditions", "is_system_rule", "is_deleted", "debounce_seconds",
                            "schedule_config", "created_at", "updated_at"}) {
        expected.emplace_back(key);
    }
    EXPECT_EQ(keysOf(detail), expected);
    EXPECT_EQ(detail["description"], "");
    EXPECT_TRUE(detail["source_dirs_meta"].is_null());
    EXPECT_EQ(detail["triggers"].dump(), R"(["onModified"])");
    // conditions_json is a string and stays "[]" although the rule has a condition: it is not
    // derived from the conditions list. That list is written under "conditions", with the full
    // type name and an empty string for a label that is not set.
    EXPECT_EQ(detail["conditions_json"], "[]");
    EXPECT_EQ(detail["conditions"].dump(),
              R"([{"type":"extensionFilter","op":"contains","value":"pdf","label":""}])");
    EXPECT_TRUE(QString::fromStdString(detail["updated_at"]).endsWith('Z'));
}

TEST(ToolRecordForms, EnvelopeAndLogFormsKeepTheirKeyOrder) {
    // Without a message the key is missing altogether rather than null. When there is one, as in
    // the second envelope, it stands between status and data.
    const ToolJson envelope =
        ToolService::_envelope("req", "rules.get", "success", std::nullopt, ToolJson::object());
    EXPECT_EQ(keysOf(envelope),
              (std::vector<std::string>{"request_id", "tool_id", "status", "data", "timestamp"}));
    const QString stamp = QString::fromStdString(envelope["timestamp"]);
    // Accepts three to six decimals of a second but insists on the closing Z, which marks the time
    // as UTC.
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3,6}Z$)").match(stamp).hasMatch());
    EXPECT_EQ(keysOf(ToolService::_envelope("req", "rules.delete", "deleted", QString("Gone."),
                                            ToolJson::object())),
              (std::vector<std::string>{"request_id", "tool_id", "status", "message", "data", "timestamp"}));

    OperationLog log;
    log.id = 7;
    log.sourcePath = "/a";
    // Unlike the envelope, a log entry keeps the keys of its unset fields and writes them as null,
    // so its key list does not depend on what was filled in.
    const ToolJson json = ToolService::_serializeLog(log);
    EXPECT_EQ(keysOf(json), (std::vector<std::string>{"id", "uid", "timestamp", "rule_name", "rule_uuid",
                                                      "action_type", "source_path", "target_path", "success",
                                                      "error_message", "message", "undo_meta"}));
    EXPECT_TRUE(json["uid"].is_null());
    EXPECT_TRUE(json["target_path"].is_null());
}

TEST(ToolGrants, OnlyTheBooleanTrueConfirmsOrGrants) {
    // The string "true" and the number 1 look like consent but are not the JSON boolean, so
    // neither grants anything.
    const ToolGrants none = ToolGrants::fromRequest(nlohmann::json::parse(
        R"({"confirm":"true","confirmations":{"allow_destructive":"true","allow_overwrite":1}})"));
    EXPECT_FALSE(none.confirm);
    EXPECT_EQ(none.confirmations, McpExecutionConfirmations::none());

    // Each flag stands for itself: confirm and allow_destructive do not bring allow_overwrite with
    // them.
    const ToolGrants some = ToolGrants::fromRequest(
        nlohmann::json::parse(R"({"confirm":true,"confirmations":{"allow_destructive":true}})"));
    EXPECT_TRUE(some.confirm);
    EXPECT_TRUE(some.confirmations.allow_destructive);
    EXPECT_FALSE(some.confirmations.allow_overwrite);
    // A request that is not an object gives empty grants instead of an error.
    EXPECT_FALSE(ToolGrants::fromRequest(nlohmann::json::array()).confirm);
}
