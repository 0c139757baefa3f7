// The rule view model over the program's real store, folders, watcher and engine.
#include "presentation/view_models/rule_view_model.h"

#include "core/user_context.h"
#include "data/repositories/rule_repository.h"
#include "data/store_fixture.h"
#include "services/automation/monitor_service.h"
#include "services/engine/rule_engine.h"
#include "services/tools/event_hub.h"
#include "support/await_task.h"
#include "support/host_process.h"
#include "support/process_services.h"
#include "support/signed_in_user.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QUuid>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

// Without a second argument the destination is absent, which differs from one that is present but
// empty. The completeness cases use both: an empty one for the copy, an absent one for the delete.
ActionItem actionOf(ActionType type, std::optional<QString> destination = std::nullopt) {
    ActionItem action;
    action.type = type;
    action.destination = std::move(destination);
    return action;
}

class RuleViewModelTest : public ::testing::Test {
protected:
    void SetUp() override { test::processServices(); }

    RuleRepository repository() { return RuleRepository(DatabaseService::instance().store()); }

    // A rule that can be enabled: an existing source folder, one condition, a move into an
    // existing folder.
    Rule completeRule(const QString &name) {
        // The owner is read from the user context at the time of the call, so a test that signs a
        // user in must do so before it builds its rule. The fresh uuid keeps rules of the same
        // name apart in the store.
        Rule rule =
            test::makeRule(QUuid::createUuid().toString(QUuid::WithoutBraces), UserContext::instance().uid());
        rule.name = name;
        rule.isEnabled = false;
        rule.triggers = {RuleTriggerType::onCreated};
        // Both folders are created under the test's own temporary folder and named after the rule.
        // Tests rely on that pattern, for example when they drop a file into "in-live".
        rule.sourceDirs = {folder.mkdir("in-" + name)};
        ConditionItem condition;
        condition.type = ConditionType::fileNameMatch;
        condition.operator_ = ConditionOperator::contains;
        condition.value = QStringLiteral("report");
        rule.conditions = {condition};
        ActionItem move;
        move.destination = folder.mkdir("out-" + name);
        rule.actions = {move};
        return rule;
    }

    // The first load is finished before the model is handed out, so a test can tell later changes
    // of the list from that initial fill.
    std::unique_ptr<RuleViewModel> loadedModel() {
        auto model = std::make_unique<RuleViewModel>();
        test::awaitTask(model->loadRules());
        return model;
    }

    test::TempFolder folder;
};

TEST_F(RuleViewModelTest, CompletenessNamesTheFirstMissingPartAndItsStep) {
    struct Case {
        const char *what;
        std::function<void(Rule &)> change;
        // The editing step that holds the missing part: 0 for folders, 1 for conditions, 2 for
        // actions, 3 for the name. -1 means that nothing is missing.
        int step;
        QString message;
    };
    // Only a path is formed here and no folder is created. A case below captures this string by
    // reference, so it has to outlive the list.
    const QString missing = folder.file(QStringLiteral("gone"));
    const QList<Case> cases{
        {"complete", [](Rule &) {}, -1, QString()},
        {"no folders", [](Rule &r) { r.sourceDirs.clear(); }, 0, "监控目录不能为空"},
        {"missing folder", [&](Rule &r) { r.sourceDirs.append(missing); }, 0, "监控目录不存在：" + missing},
        {"no conditions", [](Rule &r) { r.conditions.clear(); }, 1, "触发条件不能为空"},
        {"no actions", [](Rule &r) { r.actions.clear(); }, 2, "执行动作不能为空"},
        {"copy without destination",
         [](Rule &r) { r.actions[0] = actionOf(ActionType::copyFile, QString()); }, 2,
         "移动/复制动作缺少目标路径"},
        {"rename without template", [](Rule &r) { r.actions.append(actionOf(ActionType::renameFile)); }, 2,
         "重命名动作缺少命名模板"},
        {"delete without destination", [](Rule &r) { r.actions = {actionOf(ActionType::deleteFile)}; }, -1,
         QString()},
        {"empty name", [](Rule &r) { r.name.clear(); }, 3, "规则名称不能为空"},
    };
    const auto model = loadedModel();
    for (const Case &c : cases) {
        // Each case spoils a new complete rule, so one case's change cannot carry over into the
        // next and the reported part is the one that case took away.
        Rule rule = completeRule(QStringLiteral("c"));
        c.change(rule);
        const RuleCompleteness answer = model->validateRuleCompleteness(rule);
        EXPECT_EQ(answer.ok, c.step == -1) << c.what;
        EXPECT_EQ(answer.step, c.step) << c.what;
        EXPECT_EQ(answer.message, c.message) << c.what;
    }
}

TEST_F(RuleViewModelTest, EnablingChecksCompletenessPathsAndSignInWhileDisablingChecksNothing) {
    test::SignedInUser user(QStringLiteral("7"));
    const auto model = loadedModel();
    Rule noFolders = completeRule(QStringLiteral("a"));
    noFolders.sourceDirs.clear();
    // An incomplete rule is turned down before anything is written: the store has no such rule
    // afterwards, and the answer carries the step to return to.
    RuleToggleAnswer answer = test::awaitTask(model->toggleRule(noFolders, true));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.message, QStringLiteral("规则不完整：监控目录不能为空"));
    EXPECT_EQ(answer.step, 0);
    EXPECT_FALSE(repository().getRuleByUuid(noFolders.uuid, "7"));

    Rule templated = completeRule(QStringLiteral("b"));
    // This folder does not exist either, but a destination with a placeholder is not checked for
    // existence. The plain path in the next rule is, and is refused.
    templated.actions[0].destination = folder.file(QStringLiteral("{Year}/sorted"));
    EXPECT_TRUE(test::awaitTask(model->toggleRule(templated, true)).ok);
    Rule literal = completeRule(QStringLiteral("c"));
    const QString absent = folder.file(QStringLiteral("absent"));
    literal.actions[0].destination = absent;
    answer = test::awaitTask(model->toggleRule(literal, true));
    EXPECT_EQ(answer.message, "目标路径不存在：" + absent);
    // The rule is complete, so a refusal over its destination names no editing step. A caller has
    // to look at ok, since -1 alone does not mean success.
    EXPECT_EQ(answer.step, -1);
    // The second argument tells whether somebody is signed in, and it decides even though the test
    // has a user in the context. The rule is otherwise fit to be enabled, so sign-in is all that
    // can stop it.
    answer = test::awaitTask(model->toggleRule(completeRule(QStringLiteral("d")), false));
    EXPECT_EQ(answer.message, QStringLiteral("needLogin"));

    // The toggle goes by the rule's present state, so marking it enabled makes the next call a
    // disabling one. That succeeds with no folders and no sign-in, and it also stores the rule,
    // which the refused attempt above had not.
    noFolders.isEnabled = true;
    answer = test::awaitTask(model->toggleRule(noFolders, false));
    EXPECT_TRUE(answer.ok);
    const std::optional<Rule> stored = repository().getRuleByUuid(noFolders.uuid, "7");
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->isEnabled);
}

TEST_F(RuleViewModelTest, AddingIsRefusedSignedOutAndStoresPriorityZeroSignedIn) {
    test::SignedInUser user(QStringLiteral("8"));
    const auto model = loadedModel();
    Rule edited = completeRule(QStringLiteral("edited"));
    // A value other than 0, so that the stored 0 proves that adding sets the priority itself.
    edited.priority = 4;
    RuleCheck answer = test::awaitTask(model->addRuleWithCheck(edited, false));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.message, QStringLiteral("请先登录后再创建规则"));
    EXPECT_FALSE(repository().getRuleByUuid(edited.uuid, "8"));

    answer = test::awaitTask(model->addRuleWithCheck(edited, true));
    EXPECT_TRUE(answer.ok);
    const std::optional<Rule> stored = repository().getRuleByUuid(edited.uuid, "8");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->priority, 0);
    EXPECT_EQ(stored->uid, QStringLiteral("8"));
    EXPECT_EQ(test::uuidsOf(model->rules()), QStringList{edited.uuid});
}

TEST_F(RuleViewModelTest, ReorderPutsTheEnabledRulesFirstAndTheDisabledAfter) {
    test::SignedInUser user(QStringLiteral("9"));
    QList<Rule> rules;
    for (const auto &[name, enabled] : {std::pair{"A", true}, std::pair{"C", false}, std::pair{"B", true}}) {
        Rule rule = test::makeRule(QString::fromLatin1(name), QStringLiteral("9"));
        rule.isEnabled = enabled;
        // The list's size before the append gives the priorities 0, 1 and 2 for A, C and B, so the
        // disabled rule starts out between the two enabled ones.
        rule.priority = rules.size();
        rules.append(rule);
    }
    repository().saveAllRules(rules);
    const auto model = loadedModel();
    ASSERT_EQ(test::uuidsOf(model->rules()), (QStringList{"A", "C", "B"}));

    // Only the enabled rules are passed, in their new order. B and A take 0 and 1, and C, which is
    // not in the list, follows with 2.
    test::awaitTask(model->reorderEnabledRules({rules[2], rules[0]}));
    EXPECT_EQ(test::uuidsOf(model->rules()), (QStringList{"B", "A", "C"}));
    // Read again from the store, since the new order has to be saved and not just shown in the
    // model.
    const QList<Rule> stored = repository().getAllRules(QStringLiteral("9"));
    EXPECT_EQ(test::uuidsOf(stored), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(stored[0].priority, 0);
    EXPECT_EQ(stored[2].priority, 2);
}

TEST_F(RuleViewModelTest, OnlyRuleEventsOfTheToolLayerReload) {
    test::SignedInUser user(QStringLiteral("10"));
    const auto model = loadedModel();
    Rule fromAgent = test::makeRule(QStringLiteral("from-agent"), QStringLiteral("10"));
    // Written straight to the store, past the model, so the rule can only appear in the list
    // through a reload.
    repository().saveRule(fromAgent);
    EventHub::instance().publish(McpEvent("protection", "watchdog_rules.updated", "e1", "", "r1"));
    // The condition is never met, so this waits the full 300 ms and gives an unwanted reload time
    // to show itself.
    test::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(model->rules().isEmpty());
    EventHub::instance().publish(McpEvent("rules", "rules.updated", "e2", "", "r2"));
    EXPECT_TRUE(test::waitUntil([&] { return model->rules().size() == 1; }));

    // After dispose() the model no longer reacts to events: the rule is deleted from the store,
    // yet the list keeps its one row.
    model->dispose();
    repository().deleteRuleByUuid(QStringLiteral("from-agent"), QStringLiteral("10"));
    EventHub::instance().publish(McpEvent("rules", "rules.deleted", "e3", "", "r3"));
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(model->rules().size(), 1);
}

TEST_F(RuleViewModelTest, ANewlyEnabledRealTimeRuleMovesADroppedFile) {
    test::SignedInUser user(QStringLiteral("11"));
    RuleEngine::instance().activate();
    test::awaitTask(MonitorService::instance().init());
    const auto model = loadedModel();
    const Rule rule = completeRule(QStringLiteral("live"));
    // Saved while still disabled, so that the toggle further down is what makes the rule live and
    // has to bring its folder under watch.
    test::awaitTask(model->saveRuleDirect(rule));
    // The watcher skips a refresh asked for within 500 ms of the previous one.
    test::waitUntil([] { return false; }, 600);
    ASSERT_TRUE(test::awaitTask(model->toggleRule(model->rules().first(), true)).ok);

    // The file must not be dropped before the folder is watched, or its creation could go
    // unnoticed and the rule would never run.
    ASSERT_TRUE(
        test::waitUntil([&] { return MonitorService::instance().isWatching(rule.sourceDirs.first()); }));
    test::waitUntil([] { return false; }, 200);
    // The name contains "report", which is the rule's one condition, and the move keeps the file
    // name in the destination folder.
    const QString dropped = folder.write("in-live/report.txt", "data");
    const QString moved = rule.actions[0].destination.value() + "/report.txt";
    EXPECT_TRUE(test::waitUntil([&] { return QFileInfo::exists(moved); }, 60000));
    EXPECT_FALSE(QFileInfo::exists(dropped));
    // The monitor and the engine are process-wide, so they are stopped here to keep them from
    // acting on the files of later tests.
    MonitorService::instance().dispose();
    RuleEngine::instance().deactivate();
}

TEST_F(RuleViewModelTest, AReloadAfterAnOutsideChangeRefreshesTheWatcherAndTheRows) {
    test::SignedInUser user(QStringLiteral("12"));
    test::awaitTask(MonitorService::instance().init());
    const auto model = loadedModel();
    // Fetched once, before the reload. The same list model has to show the new row afterwards, as
    // a view bound to it would expect.
    const auto *rows = qobject_cast<QAbstractItemModel *>(model->ruleModel());
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->rowCount(), 0);
    // Another writer (the command line, an agent) enables a rule behind the list's back.
    Rule rule = completeRule(QStringLiteral("outside"));
    rule.isEnabled = true;
    repository().saveRule(rule);
    // The watcher skips a refresh asked for within 500 ms of the previous one.
    test::waitUntil([] { return false; }, 600);
    // Nothing but this reload tells the model of the change, so it has to refresh the watcher as
    // well as the rows.
    test::awaitTask(model->loadRules());
    EXPECT_TRUE(
        test::waitUntil([&] { return MonitorService::instance().isWatching(rule.sourceDirs.first()); }));
    EXPECT_EQ(rows->rowCount(), 1);
    // The first custom role answers the rule's name.
    EXPECT_EQ(rows->data(rows->index(0, 0), Qt::UserRole + 1).toString(), "outside");
    MonitorService::instance().dispose();
}

} // namespace
