// The automatic rules list over the real store, rule and user view models, the stand-in of the
// cloud and the engine running on real folders.
#include "presentation/rule_workspace/execution_rules_view_state.h"

#include "presentation/rule_workspace/rule_list_arithmetic.h"
#include "presentation/rule_workspace/workspace_fixture.h"
#include "support/file_tree.h"

#include <QDir>
#include <QFile>

using namespace quillmarsh;

namespace {

// The list state is the object under test; the rule and user view models it reads come from the
// base fixture, so a rule put in with store() reaches the rows by the same path as in use.
class ExecutionRulesViewStateTest : public test::WorkspaceFixture {
protected:
    // The base SetUp has to run first, because rules and user are handed over as raw pointers
    // here. The language is set to "zh", which is why the texts expected in the tests of this
    // fixture are Chinese.
    void SetUp() override {
        WorkspaceFixture::SetUp();
        state.setLanguage("zh");
        state.setRuleViewModel(rules.get());
        state.setUserViewModel(user.get());
    }

    // Reads the names through index() and data() as a view would, so a wrong row count or role
    // shows up here as well as a wrong order.
    QStringList rowNames() const {
        QStringList names;
        for (int row = 0; row < state.rowCount(); ++row) {
            names.append(state.data(state.index(row), ExecutionRulesViewState::NameRole).toString());
        }
        return names;
    }

    // Reads the store directly, so that a reorder which only moved the displayed rows would be
    // noticed. Enabled rules alone are kept, as a drop moves rows within the enabled section. The
    // sort is not stable, so rules with equal priorities would come back in no fixed order.
    QStringList storedOrder() {
        QList<Rule> stored = ruleStore().getAllRules(uid());
        std::sort(stored.begin(), stored.end(), [](const Rule &a, const Rule &b) { return a.priority < b.priority; });
        QStringList names;
        for (const Rule &rule : stored) {
            if (rule.isEnabled && !rule.isDeleted && !rule.isSystemRule) {
                names.append(rule.name);
            }
        }
        return names;
    }

    ExecutionRulesViewState state;
    // Built from a reference to state, so it must stay declared after it; members are destroyed in
    // reverse order, which lets the witness go first.
    test::ListWitness witness{state};
};

// "off" has priority 1, between "one" and "two", so a list sorted by priority alone would show it
// second and fail the check on the sections.
TEST_F(ExecutionRulesViewStateTest, SectionsHideSystemRulesAndADropReordersTheStoredPriorities) {
    for (const auto &[name, enabled, priority] : QList<std::tuple<QString, bool, int>>{
             {"one", true, 0}, {"off", false, 1}, {"two", true, 2}, {"three", true, 3}, {"four", true, 4}}) {
        store(storedRule(name, enabled, priority));
    }
    Rule system = storedRule("system", true, 5);
    system.isSystemRule = true;
    store(system);

    // Enabled rows come first in priority order and disabled ones follow, whatever their priority.
    // The system rule is enabled but has no row and is not counted either.
    EXPECT_EQ(rowNames(), (QStringList{"one", "two", "three", "four", "off"}));
    EXPECT_EQ(state.enabledCount(), 4);
    EXPECT_EQ(state.disabledCount(), 1);
    // Positions shown to the user start at 1, so row 1 reads 2.
    EXPECT_EQ(state.data(state.index(1), ExecutionRulesViewState::PositionRole).toInt(), 2);
    EXPECT_EQ(state.data(state.index(4), ExecutionRulesViewState::SectionRole).toString(), "disabled");

    // The first enabled row dropped into the gap below the third.
    test::awaitTask(state.reorder(0, 3));
    // The target is a gap counted before the row is taken out: gap 3 lies between "three" and
    // "four", so "one" ends at index 2 and not 3.
    EXPECT_EQ(rowNames(), (QStringList{"two", "three", "one", "four", "off"}));
    EXPECT_EQ(storedOrder(), (QStringList{"two", "three", "one", "four"}));
    // Gap 0 is above the first row, so "four" moves from the end of the enabled section to the
    // front. This covers the upward move, where no index shifts below the target.
    test::awaitTask(state.reorder(3, 0));
    EXPECT_EQ(storedOrder(), (QStringList{"four", "two", "three", "one"}));
}

// An empty list and a list with no visible rows are different states: the hidden system rule gives
// zero rows, yet isEmpty() turns false.
TEST_F(ExecutionRulesViewStateTest, OnlySystemRulesShowNeitherRowsNorTheEmptyState) {
    EXPECT_TRUE(state.isEmpty());
    Rule system = storedRule("system", true, 0);
    system.isSystemRule = true;
    store(system);
    EXPECT_EQ(state.rowCount(), 0);
    EXPECT_FALSE(state.isEmpty());
}

TEST(RuleListArithmeticTest, SummaryInBothLanguages) {
    Rule rule;
    // With four folders the summary names the first and counts the other three, hence "/a"
    // followed by 3.
    rule.sourceDirs = {"/a", "/b", "/c", "/d"};
    // Five conditions go beyond what the summary spells out: values 0, 1 and 2 appear, and 3 and 4
    // are replaced by the dots.
    for (int i = 0; i < 5; ++i) {
        ConditionItem condition;
        condition.type = ConditionType::extensionFilter;
        condition.operator_ = ConditionOperator::contains;
        condition.value = QString::number(i);
        // A label takes the place of the type name, so the second condition reads "Ext contains 1"
        // while its neighbours keep "extensionFilter".
        if (i == 1) {
            condition.label = "Ext";
        }
        rule.conditions.append(condition);
    }
    rule.actions = {ActionItem{}, ActionItem{}};
    EXPECT_EQ(ruleSummaryText(rule, AppLocalizations("zh")),
              "监控: /a 等 3 个\n条件: extensionFilter contains 0 且 Ext contains 1 且 extensionFilter contains 2 ..."
              "\n动作: 2个步骤");
    rule.sourceDirs.clear();
    rule.conditions.clear();
    // The match mode picks the word that joins the conditions. It shows only with two or more of
    // them, so the check waits until the list is filled again below.
    rule.matchMode = RuleMatchMode::any;
    EXPECT_EQ(ruleSummaryText(rule, AppLocalizations("en")), "Watch: No folder\n条件: No conditions\nActions: 2 steps");
    rule.conditions = {ConditionItem{}, ConditionItem{}};
    EXPECT_TRUE(ruleSummaryText(rule, AppLocalizations("en")).contains(" 或 "));
}

TEST_F(ExecutionRulesViewStateTest, StatusIconFollowsValidityAndTriggerMode) {
    Rule schedule = storedRule("schedule", true, 0);
    schedule.triggerMode = "schedule";
    store(schedule);
    Rule broken = storedRule("broken", true, 1);
    // Without this metadata the rule counts as incomplete even though it is enabled. The warning
    // glyph and tip then take the place of those for the trigger mode.
    broken.sourceDirsMeta = std::nullopt;
    store(broken);
    EXPECT_EQ(state.data(state.index(0), ExecutionRulesViewState::StatusGlyphRole).toString(), "interval");
    EXPECT_EQ(state.data(state.index(0), ExecutionRulesViewState::StatusTipRole).toString(), "定时触发");
    EXPECT_EQ(state.data(state.index(1), ExecutionRulesViewState::StatusGlyphRole).toString(), "warning");
    EXPECT_EQ(state.data(state.index(1), ExecutionRulesViewState::StatusTipRole).toString(),
              "broken 配置不完整，需要编辑完善后才能使用");
}

// Two rules on one folder must get the same verdict, and a verdict must not outlive the reading it
// was made in. The rule "own" keeps its separate folder and shows that a missing folder affects
// only the rules that use it.
TEST_F(ExecutionRulesViewStateTest, RulesSharingAFolderAreJudgedTogetherAndAgainAtEachReading) {
    Rule first = storedRule("first", true, 0);
    Rule second = storedRule("second", true, 1);
    // The folder list and its metadata are copied together, since a rule with one rule's path and
    // another's metadata would not be a plain case of sharing.
    second.sourceDirs = first.sourceDirs;
    second.sourceDirsMeta = first.sourceDirsMeta;
    store(first);
    store(second);
    store(storedRule("own", true, 2));
    // The role is read afresh on each call, so the same lambda serves before and after the reload.
    const auto valid = [&](int row) { return state.data(state.index(row), ExecutionRulesViewState::StatusValidRole); };
    EXPECT_EQ(valid(0), QVariant(true));
    EXPECT_EQ(valid(1), QVariant(true));
    EXPECT_EQ(valid(2), QVariant(true));

    // The shared folder goes away: the next reading finds both rules broken, the other intact.
    ASSERT_TRUE(QDir(first.sourceDirs.first()).removeRecursively());
    test::awaitTask(rules->loadRules());
    EXPECT_EQ(valid(0), QVariant(false));
    EXPECT_EQ(valid(1), QVariant(false));
    EXPECT_EQ(valid(2), QVariant(true));
}

// Enabling can be refused in two ways: a gap the wizard can fill opens it at the right step, while
// a missing target folder is reported as an error notice.
TEST_F(ExecutionRulesViewStateTest, RefusedEnableOpensTheWizardStepOrShowsTheReason) {
    Rule noConditions = storedRule("noConditions", false, 0);
    noConditions.conditions.clear();
    store(noConditions);
    ActionItem move;
    // The path lies inside the test folder but is never created, which makes the move action's
    // target missing.
    move.destination = folder.file("missing-target");
    store(storedRule("noTarget", false, 1, {move}));
    QSignalSpy wizard(&state, &ExecutionRulesViewState::openWizardRequested);

    test::awaitTask(state.toggle(noConditions.uuid));
    ASSERT_EQ(wizard.size(), 1);
    // The arguments are the rule, the wizard step and whether it is a copy. Missing conditions
    // lead to step 1 of the rule itself.
    EXPECT_EQ(wizard.at(0), (QVariantList{noConditions.uuid, 1, false}));
    EXPECT_TRUE(witness.notices.empty());

    // This rule was stored as a temporary, so its uuid is read back from row 1, where priority 1
    // puts it.
    const QString noTarget = state.data(state.index(1), ExecutionRulesViewState::UuidRole).toString();
    test::awaitTask(state.toggle(noTarget));
    ASSERT_EQ(witness.notices.size(), 1u);
    EXPECT_EQ(witness.notices[0].severity, "error");
    EXPECT_EQ(witness.notices[0].content, "目标路径不存在：" + folder.file("missing-target"));
    // Neither refusal may leave its rule enabled.
    EXPECT_EQ(state.enabledCount(), 0);
}

TEST_F(ExecutionRulesViewStateTest, EditCopyAndDeleteOnlyAfterConfirmation) {
    const Rule rule = storedRule("doomed", true, 0);
    store(rule);
    QSignalSpy wizard(&state, &ExecutionRulesViewState::openWizardRequested);
    state.editRule(rule.uuid, 3);
    state.copyRule(rule.uuid);
    // Editing passes on the requested step, here 3, while copying starts at step 0 with the copy
    // flag set. Both only emit the signal.
    EXPECT_EQ(wizard.at(0), (QVariantList{rule.uuid, 3, false}));
    EXPECT_EQ(wizard.at(1), (QVariantList{rule.uuid, 0, true}));

    // The witness answers the next dialog from this list, so the refusal has to be set before the
    // call that asks.
    witness.answers = {false};
    test::awaitTask(state.confirmAndDelete(rule.uuid));
    EXPECT_EQ(state.rowCount(), 1);
    const QVariantMap question = witness.dialogs.back();
    EXPECT_EQ(question.value("content").toString(), "规则 \"doomed\" 将被永久删除。");
    EXPECT_EQ(question.value("style").toString(), "danger");

    witness.answers = {true};
    test::awaitTask(state.confirmAndDelete(rule.uuid));
    // The row may vanish only after the delete task is done, so the test waits for the count to
    // reach 0.
    EXPECT_TRUE(test::waitUntil([&] { return state.rowCount() == 0; }));
}

TEST_F(ExecutionRulesViewStateTest, PushSendsTheRuleTemplateAndReportsAFailingCloud) {
    const Rule rule = storedRule("pushed", true, 0);
    store(rule);
    test::awaitTask(state.pushToCloud(rule.uuid));
    ASSERT_EQ(witness.notices.size(), 1u);
    EXPECT_EQ(witness.notices[0].severity, "success");
    EXPECT_EQ(witness.notices[0].title, "规则已推送至云端");
    const auto uploads = requestsTo("/api/v1/sync/upload");
    ASSERT_EQ(uploads.size(), 1u);
    const auto body = nlohmann::json::parse(uploads[0].body.toStdString());
    EXPECT_EQ(body["dataType"], "rule_template");
    EXPECT_EQ(body["id"], rule.uuid.toStdString());
    EXPECT_EQ(body["payload"]["name"], "pushed");

    localcloud::PathFault fault;
    fault.status = 500;
    // From here on the upload path answers 500, so the second push takes the failure branch with
    // the same rule.
    server->addFault("/api/v1/sync/upload", fault);
    test::awaitTask(state.pushToCloud(rule.uuid));
    // Notices add up over the test: index 0 is the earlier success and index 1 the failure.
    ASSERT_EQ(witness.notices.size(), 2u);
    EXPECT_EQ(witness.notices[1].severity, "error");
    EXPECT_EQ(witness.notices[1].title, "推送失败");
    EXPECT_FALSE(witness.notices[1].content.isEmpty());
    // The mark of a running push must be cleared after a failure too, or the row would go on
    // looking busy.
    EXPECT_TRUE(state.pushingUuid().isEmpty());
}

} // namespace
