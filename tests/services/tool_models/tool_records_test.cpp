/*
 * Pins the exact JSON text of the tool layer's records: which keys are written, in which order,
 * and whether an unset optional is left out or written as null. The records are filled by hand,
 * turned into ToolJson by toJson or by conversion, and dumped to a string, so a renamed, added or
 * moved key breaks a comparison. Times come from fixed ISO texts, except for the event's own
 * stamp, which is checked against the clock and then replaced. Only the confirm reason is also
 * read from JSON, which is where its defaults and its handling of wrongly typed values show.
 */
#include "services/tool_models/mcp_tool_exception.h"
#include "services/tool_models/tool_records.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

// EXPECT is used because ASSERT cannot stand in a function that returns a value; a text that does
// not parse fails the test by name, and the test goes on with whatever the value then holds.
DateTime at(const char *iso) {
    DateTime value;
    EXPECT_TRUE(DateTime::parseIso8601(QString::fromLatin1(iso), value)) << iso;
    return value;
}

// Records are compared as text so that key order and the written form of numbers and dates count,
// not just the values.
std::string dump(const ToolJson &json) {
    return json.dump();
}

} // namespace

TEST(McpToolException, WritesDetailsOnlyWhenGivenAndHasItsOwnTextForm) {
    // The status 404 shows up only in the text form, as code(status): message; the JSON carries
    // the code and the message alone.
    const McpToolException bare(404, "Err_RuleNotFound", "Specified rule_uuid does not exist.");
    EXPECT_EQ(dump(bare.toJson()),
              R"({"error":{"code":"Err_RuleNotFound","message":"Specified rule_uuid does not exist."}})");
    EXPECT_EQ(bare.text(), "Err_RuleNotFound(404): Specified rule_uuid does not exist.");
    EXPECT_EQ(errorText(bare), "Err_RuleNotFound(404): Specified rule_uuid does not exist.");

    // Details go inside the error object, after the message. "path" stays ahead of "id" because
    // ToolJson keeps insertion order; a JSON type that sorts its keys would swap them.
    const McpToolException detailed(409, "Err_Conflict", "Taken.", ToolJson{{"path", "/a"}, {"id", 3}});
    EXPECT_EQ(dump(ToolJson(detailed)),
              R"({"error":{"code":"Err_Conflict","message":"Taken.","details":{"path":"/a","id":3}}})");
}

TEST(McpEvent, WritesOnlyTheSetOptionalKeysAndStampsUtcNow) {
    const McpEvent bare("actions.execute_batch", "request.accepted", "e-1", "queued", "r-1");
    ToolJson json = bare.toJson();
    const QString stamp = QString::fromStdString(json["timestamp"].get<std::string>());
    // The fraction has three digits, or six when there are microseconds to show, so the pattern
    // has to accept both for a stamp taken from the clock.
    EXPECT_TRUE(
        QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?Z$)").match(stamp).hasMatch())
        << stamp.toStdString();
    // The difference may have either sign, hence abs; a minute's leeway keeps a slow machine from
    // failing the test.
    EXPECT_LT(std::abs(DateTime::now().msecsTo(bare.timestamp)), 60000);
    // Assigning to an existing key keeps its place, so the rest of the text can be compared with
    // "timestamp" still between "action" and "message".
    json["timestamp"] = "T";
    EXPECT_EQ(
        dump(json),
        R"({"event":"request.accepted","event_id":"e-1","request_id":"r-1","action":"actions.execute_batch",)"
        R"("timestamp":"T","message":"queued"})");

    // The constructor's order is not the order of the keys: the action comes first here but is
    // written after the workspace id, and the progress goes between the timestamp and the message.
    McpEvent full("rules.create", "request.progress", "e-2", "half", "r-2", QString("ws"), 50.5,
                  ToolJson{{"ok", true}}, ToolJson{{"code", "X"}});
    // The constructor has stamped the current time; a fixed one makes the whole text comparable.
    full.timestamp = at("2025-03-01T08:15:30.123456Z");
    EXPECT_EQ(dump(ToolJson(full)),
              R"({"event":"request.progress","event_id":"e-2","request_id":"r-2","workspace_id":"ws",)"
              R"("action":"rules.create","timestamp":"2025-03-01T08:15:30.123456Z","progress":50.5,)"
              R"("message":"half","result":{"ok":true},"error":{"code":"X"}})");
}

TEST(McpTaskRollbackResult, WritesStepsWithSnapshotAndErrorKeysAndUtcDates) {
    McpRollbackStepResult done{0,
                               41,
                               "moveFile",
                               "/in/a.txt",
                               QString("/out/a.txt"),
                               "undo_operation",
                               "succeeded",
                               "Moved back",
                               std::nullopt,
                               at("2025-03-01T08:15:30.000Z")};
    // This step has no target, so its target_path key is left out, while snapshot_id and an unset
    // error are written as null. The time has an offset: 09:15:30.250+01:00 is written as
    // 08:15:30.250Z.
    McpRollbackStepResult failed{1,
                                 42,
                                 "deleteFile",
                                 "/in/b.txt",
                                 std::nullopt,
                                 "not_supported",
                                 "failed",
                                 "No undo",
                                 ToolJson{{"message", "gone"}},
                                 at("2025-03-01T09:15:30.250+01:00")};
    McpTaskRollbackResult result{"att-1",
                                 "task-1",
                                 true,
                                 "partial",
                                 "partial_rolled_back",
                                 2,
                                 1,
                                 1,
                                 0,
                                 std::nullopt,
                                 at("2025-03-01T08:15:29.000001Z"),
                                 at("2025-03-01T08:15:31Z"),
                                 {done, failed}};
    // The dates show the rule for fractions: .000001 keeps six digits, and the whole second
    // 08:15:31 gains .000.
    EXPECT_EQ(
        dump(result.toJson()),
        R"({"rollback_attempt_id":"att-1","task_id":"task-1","rollback_supported":true,)"
        R"("rollback_summary":"partial","rollback_status":"partial_rolled_back","step_count":2,)"
        R"("succeeded_step_count":1,"failed_step_count":1,"skipped_step_count":0,)"
        R"("started_at":"2025-03-01T08:15:29.000001Z","completed_at":"2025-03-01T08:15:31.000Z","steps":[)"
        R"({"step_index":0,"operation_log_id":41,"action_type":"moveFile","source_path":"/in/a.txt",)"
        R"("target_path":"/out/a.txt","restore_strategy":"undo_operation","result_status":"succeeded",)"
        R"("snapshot_id":null,"message":"Moved back","error":null,"timestamp":"2025-03-01T08:15:30.000Z"},)"
        R"({"step_index":1,"operation_log_id":42,"action_type":"deleteFile","source_path":"/in/b.txt",)"
        R"("restore_strategy":"not_supported","result_status":"failed","snapshot_id":null,)"
        R"("message":"No undo","error":{"message":"gone"},"timestamp":"2025-03-01T08:15:30.250Z"}]})");

    // The text above has no latest_error_message key, since it was unset. Once set, it belongs
    // between the skipped count and started_at; only that stretch is searched for, so the steps
    // are not needed.
    result.latestErrorMessage = "gone";
    result.steps.clear();
    const std::string withError = dump(result.toJson());
    EXPECT_NE(withError.find(R"("skipped_step_count":0,"latest_error_message":"gone","started_at")"),
              std::string::npos)
        << withError;
}

TEST(McpConfirmReason, ReadsWithDefaultsAndWritesAllFourKeys) {
    // An empty object gives every default, and the default is to require confirmation.
    const McpConfirmReason empty = McpConfirmReason::fromJson(nlohmann::json::object());
    EXPECT_EQ(dump(empty.toJson()),
              R"({"code":"unknown","level":"medium","summary":"","requires_explicit_confirm":true})");

    // Wrongly typed values do not raise: the number 3 is read as the text "3", null as an empty
    // summary, and the text "false" does not switch the confirmation off.
    const McpConfirmReason read = McpConfirmReason::fromJson(
        {{"code", "overwrite"}, {"level", 3}, {"summary", nullptr}, {"requires_explicit_confirm", "false"}});
    EXPECT_EQ(dump(ToolJson(read)),
              R"({"code":"overwrite","level":"3","summary":"","requires_explicit_confirm":true})");
    // A real boolean false does switch it off, even with the other keys missing.
    EXPECT_FALSE(McpConfirmReason::fromJson({{"requires_explicit_confirm", false}}).requiresExplicitConfirm);
}

TEST(McpBatchProgressItem, WritesOptionalKeysOnlyWhenSet) {
    // The three unset values are the rule's uuid, the result and the error; their keys are left
    // out rather than written as null.
    McpBatchProgressItem item{0,           2, "skipped", "/in/a.txt", "r-1#0", std::nullopt, std::nullopt,
                              std::nullopt};
    EXPECT_EQ(
        dump(item.toJson()),
        R"({"index":0,"total":2,"status":"skipped","file_path":"/in/a.txt","item_request_id":"r-1#0"})");
    item.ruleUuid = "u-1";
    item.result = ToolJson{{"final_path", "/out/a.txt"}};
    item.error = ToolJson{{"code", "E"}};
    EXPECT_EQ(dump(item.toJson()),
              R"({"index":0,"total":2,"status":"skipped","file_path":"/in/a.txt","item_request_id":"r-1#0",)"
              R"("rule_uuid":"u-1","result":{"final_path":"/out/a.txt"},"error":{"code":"E"}})");
}

TEST(McpPolicyEvaluation, WritesAllTenKeysWithNestedRecords) {
    // Fields not named here keep their defaults: the six flags are written as false, while the
    // target, delete mode, params and warnings are left out.
    McpActionPreviewStep bare{.index = 0,
                              .actionType = "copyFile",
                              .label = "Copy to...",
                              .summary = "copy",
                              .sourcePath = "/in/a.txt"};
    // Filled by position, so a field added or moved in the struct shifts the values here.
    McpActionPreviewStep full{1,
                              "deleteFile",
                              "Delete",
                              "delete",
                              "/in/a.txt",
                              QString("/x"),
                              true,
                              true,
                              true,
                              true,
                              true,
                              true,
                              QString("permanent"),
                              ToolJson{{"mode", "permanent"}},
                              QStringList{"w1"}};
    McpPolicyRuleMatch plain{"overwrite-write-confirmation", "policy", "review", "triggered", "needs flag"};
    // Copied before the details are set, so the two matches differ only in the details key, which
    // plain must leave out.
    McpPolicyRuleMatch detailed = plain;
    detailed.details = ToolJson{{"flag", "allow_overwrite"}};

    // The evaluation itself leaves nothing out: empty lists are written as [] and a missing reason
    // as null, unlike a step's empty warnings.
    McpPolicyEvaluation allow{true, "allow", "low", "enforced", false, {}, {}, {}, {}, std::nullopt};
    EXPECT_EQ(dump(allow.toJson()),
              R"({"allowed":true,"decision":"allow","risk_level":"low","enforcement_mode":"enforced",)"
              R"("requires_confirmation":false,"required_flags":[],"matched_rules":[],"warnings":[],)"
              R"("operations":[],"reason":null})");

    McpPolicyEvaluation deny{false,
                             "deny",
                             "high",
                             "enforced",
                             true,
                             {"allow_overwrite"},
                             {plain, detailed},
                             {"careful"},
                             {bare, full},
                             ToolJson{{"code", "Err_Policy"}, {"message", "m"}}};
    EXPECT_EQ(
        dump(deny.toJson()),
        R"({"allowed":false,"decision":"deny","risk_level":"high","enforcement_mode":"enforced",)"
        R"("requires_confirmation":true,"required_flags":["allow_overwrite"],"matched_rules":[)"
        R"({"id":"overwrite-write-confirmation","category":"policy","mode":"review","outcome":"triggered",)"
        R"("summary":"needs flag"},)"
        R"({"id":"overwrite-write-confirmation","category":"policy","mode":"review","outcome":"triggered",)"
        R"("summary":"needs flag","details":{"flag":"allow_overwrite"}}],"warnings":["careful"],)"
        R"("operations":[{"index":0,"action_type":"copyFile","label":"Copy to...","summary":"copy",)"
        R"("source_path":"/in/a.txt","will_overwrite":false,"is_cross_volume":false,"is_destructive":false,)"
        R"("is_terminal":false,"short_circuit_after":false,"predicted_skip":false},)"
        R"({"index":1,"action_type":"deleteFile","label":"Delete","summary":"delete",)"
        R"("source_path":"/in/a.txt","target_path":"/x","will_overwrite":true,"is_cross_volume":true,)"
        R"("is_destructive":true,"is_terminal":true,"short_circuit_after":true,"predicted_skip":true,)"
        R"("delete_mode":"permanent","params":{"mode":"permanent"},"warnings":["w1"]}],)"
        R"("reason":{"code":"Err_Policy","message":"m"}})");
}

// No key is optional here: read_only is written even when false, and a single root is still a
// list.
TEST(McpWorkspaceDefinition, WritesAllFiveKeys) {
    const McpWorkspaceDefinition workspace{"ws-1", "Downloads", {"/home/u/Downloads"}, false, "rule"};
    EXPECT_EQ(dump(ToolJson(workspace)),
              R"({"id":"ws-1","display_name":"Downloads","roots":["/home/u/Downloads"],"read_only":false,)"
              R"("source":"rule"})");
}
