// Execution requests and the choice of the rule, through the tool service over the real store,
// the engine and real folders.
#include "data/repositories/execution_task_repository.h"
#include "data/repositories/rule_repository.h"
#include "tool_service_fixture.h"

namespace quillmarsh::test {
namespace {

class ExecutionRequests : public ToolServiceFixture {
protected:
    QString in = files.mkdir("in");
    QString out = files.mkdir("out");

    Rule saveRule(int64_t priority, QStringList sources, bool enabled = true) {
        Rule rule;
        rule.uuid = ToolService::_newUuid();
        rule.uid = uid;
        rule.name = QStringLiteral("p%1").arg(priority);
        rule.priority = priority;
        rule.isEnabled = enabled;
        rule.sourceDirs = std::move(sources);
        ActionItem copy;
        copy.type = ActionType::copyFile;
        copy.destination = out;
        rule.actions = {copy};
        RuleRepository(db.store()).saveRule(rule);
        return rule;
    }
};

TEST_F(ExecutionRequests, TheFirstRuleByPriorityGivesTheWorkspaceAndOnlyRulesUpToPriorityZeroAreChosen) {
    const QString sub = files.mkdir("in/sub");
    const Rule outer = saveRule(-1, {in});
    saveRule(0, {sub}, false);
    const Rule later = saveRule(1, {sub});
    const QString file = files.write("in/sub/a.txt");
    const ToolJson preview = awaitTask(tools.previewOperation(file, std::nullopt));
    EXPECT_EQ(preview["workspace_id"], ToolService::_buildSourceDirId(in).toStdString());
    EXPECT_EQ(preview["matched_rule"]["uuid"], outer.uuid.toStdString());

    RuleRepository(db.store()).deleteRuleByUuid(outer.uuid, uid);
    const ToolJson none = awaitTask(tools.previewOperation(file, std::nullopt));
    EXPECT_FALSE(none["matched"].get<bool>());
    EXPECT_EQ(none["message"], "No matching rule found for preview.");
    // Given by uuid, a rule of any priority is previewed.
    EXPECT_TRUE(awaitTask(tools.previewOperation(file, later.uuid))["matched"].get<bool>());
}

TEST_F(ExecutionRequests, ARunIsAnnouncedAndAFileNoRuleTakesIsAnsweredWithoutRunning) {
    const Rule first = saveRule(0, {in});
    const QString file = files.write("in/a.txt");
    const ToolJson executed = awaitTask(tools.execute(file, std::nullopt, McpExecutionConfirmations::none()));
    EXPECT_TRUE(executed["executed"].get<bool>());
    EXPECT_EQ(executed["message"], "Rule execution completed.");
    EXPECT_EQ(executed["data"]["preview_steps"], executed["preview_steps"]);
    const auto keys = [&] {
        std::vector<std::string> names;
        for (const auto &[key, value] : executed.items()) {
            names.push_back(key);
        }
        return names;
    }();
    EXPECT_EQ(std::vector<std::string>(keys.end() - 2, keys.end()), (std::vector<std::string>{"task_id", "timestamp"}));
    EXPECT_EQ(eventNames(), (QStringList{"request.accepted", "request.completed"}));
    EXPECT_EQ(published.back().result->value("task_id", std::string()), executed["task_id"].get<std::string>());

    published.clear();
    RuleRepository(db.store()).deleteRuleByUuid(first.uuid, uid);
    Rule onlyPdf = saveRule(0, {in});
    ConditionItem pdf;
    pdf.type = ConditionType::extensionFilter;
    pdf.value = QStringLiteral("pdf");
    onlyPdf.conditions = {pdf};
    RuleRepository(db.store()).saveRule(onlyPdf);
    const ToolJson unmatched = awaitTask(tools.execute(file, std::nullopt, McpExecutionConfirmations::all()));
    EXPECT_TRUE(unmatched["success"].get<bool>());
    EXPECT_FALSE(unmatched["matched"].get<bool>());
    EXPECT_FALSE(unmatched["executed"].get<bool>());
    EXPECT_EQ(unmatched["message"], "No matching executable rule found.");
    EXPECT_FALSE(unmatched.contains("task_id"));
    EXPECT_EQ(published.back().message, "No rule matched, execution ended");
}

TEST_F(ExecutionRequests, EveryRunOfABatchHasItsTaskClosedOnceTheAnswerIsGiven) {
    const Rule rule = saveRule(0, {in});
    const int count = 40;
    ToolJson items = ToolJson::array();
    for (int i = 0; i < count; ++i) {
        items.push_back({{"file_path", files.write(QStringLiteral("in/f%1.txt").arg(i)).toStdString()},
                         {"rule_uuid", rule.uuid.toStdString()}});
    }
    // Among them, items that never reach a run: a missing file and a file outside
    // every rule's folders.
    items.insert(items.begin() + 3, ToolJson{{"file_path", files.file("in/missing.txt").toStdString()}});
    items.insert(items.begin() + 7, ToolJson{{"file_path", files.write(QStringLiteral("elsewhere/x.txt")).toStdString()}});
    const ToolJson batch = awaitTask(tools.executeBatch(items));
    EXPECT_EQ(batch["success_count"], count);
    EXPECT_EQ(batch["error_count"], 2);
    // One task per run and none for an item that did not run, every one closed.
    const QList<TaskAudit> stored = ExecutionTaskRepository(db.store()).listTaskAudits(uid);
    EXPECT_EQ(stored.size(), count);
    ASSERT_EQ(batch["items"].size(), size_t(count + 2));
    for (const ToolJson &item : batch["items"]) {
        if (item["status"] != "success") {
            continue;
        }
        const ToolJson &result = item["result"];
        const std::optional<TaskAudit> audit =
            tasks.getTaskAudit(QString::fromStdString(result["task_id"].get<std::string>()));
        ASSERT_TRUE(audit);
        EXPECT_EQ(audit->status, QStringLiteral("completed"));
        EXPECT_EQ(audit->ruleUuid, rule.uuid);
        EXPECT_NE(audit->planSnapshotJson, QStringLiteral("{}"));
        EXPECT_EQ(audit->entryPath.toStdString(), result["file_path"].get<std::string>());
        EXPECT_EQ(audit->executedStepCount, 1);
    }
    // Each progress event and the completed event carry what the answer carries.
    ASSERT_EQ(published.size(), size_t(count + 4));
    EXPECT_EQ(*published[1].result, batch["items"][0]);
    EXPECT_EQ(*published.back().result, batch);
}

} // namespace
} // namespace quillmarsh::test
