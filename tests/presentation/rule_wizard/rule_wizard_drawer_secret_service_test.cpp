// The rule wizard drawer's editing state over the program's real store, rule and user view
// models, rule engine and folder watcher, with a user signed in through the local stand-in of
// the cloud.
#include "presentation/rule_wizard/rule_wizard_drawer_state.h"

#include "presentation/action_editor/rule_action_step_state.h"
#include "presentation/condition_editor/rule_condition_step_state.h"
#include "presentation/rule_wizard/rule_scope_step_state.h"
#include "presentation/editor_parts/variant_json.h"
#include "presentation/root_objects.h"
#include "presentation/view_models/rule_view_model.h"
#include "presentation/view_models/user_view_model.h"

#include "core/user_context.h"
#include "data/repositories/rule_repository.h"
#include "data/services/database_service.h"
#include "data/services/store/sqlite_connection.h"
#include "data/services/store/store.h"
#include "presentation/support/program_session_fixture.h"
#include "presentation/support/user_session.h"
#include "services/automation/monitor_service.h"
#include "support/host_process.h"
#include "support/await_task.h"
#include "support/local_cloud_fixture.h"
#include "support/process_services.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>
#include <sqlite3.h>


using namespace quillmarsh;

namespace {

// Has the full set of keys of a stored condition leaf. The save test compares the stored tree with
// this map as a whole, so a key added or renamed by the wizard shows up there.
QVariantMap leaf(const QString &value) {
    return {{"type", "name"}, {"label", "condTypeName"}, {"op", "contains"}, {"value", value}, {"isGroup", false},
            {"exclude", false}};
}

QVariantMap moveTo(const QString &target) {
    return {{"id", "m1"}, {"type", "moveFile"}, {"label", "移动到..."}, {"params", QVariantMap{{"target", target}}}};
}

// Signs a user in for each test and reads results back from the store, not from the drawer. The
// uid "1" is used three times, in the sign-in wait, in storedRules and in the saved rule's check,
// and must stay the same in all.
class RuleWizardDrawerTest : public test::ProgramSessionFixture {
protected:
    void SetUp() override {
        ProgramSessionFixture::SetUp();
        roots = std::make_unique<RootObjects>();
        // The user view model is already loading when it has just been built; signing in waits for
        // that to end so the two do not overlap.
        ASSERT_TRUE(test::waitUntil([&] { return !roots->userViewModel()->isLoading(); }));
        ASSERT_TRUE(test::awaitTask(roots->userViewModel()->loginWithWechatCode(signInCode("wizard"))));
        // The login's own answer is not enough: saved rules carry the uid and storedRules filters
        // by it, so the tests wait until the context has it.
        ASSERT_TRUE(test::waitUntil([&] { return UserContext::instance().uid() == QStringLiteral("1"); }));
    }

    void TearDown() override {
        // The view models are destroyed first, so they do not outlive what the base fixture tears
        // down.
        roots.reset();
        ProgramSessionFixture::TearDown();
    }

    // The drawer gets plain pointers to view models owned by roots. Tests keep it in a local
    // variable, which is gone before TearDown destroys roots.
    std::unique_ptr<RuleWizardDrawerState> drawer() {
        auto state = std::make_unique<RuleWizardDrawerState>();
        state->setRuleViewModel(roots->ruleViewModel());
        state->setUserViewModel(roots->userViewModel());
        return state;
    }

    // A drawer whose steps hold a complete rule over the given folder.
    std::unique_ptr<RuleWizardDrawerState> completeDrawer(const QString &source, const QString &target) {
        // Fills each step through its own calls, as the interface would. The name is left empty on
        // purpose, so a test that needs to find its rule by name has to set one, and the empty
        // path {} puts the condition at the root of the tree.
        auto state = drawer();
        state->openNewRule();
        state->scopeStep()->handleCustomAdd(source);
        state->conditionStep()->addNewItem({}, leaf("match"));
        state->actionStep()->commitNewEntry(moveTo(target));
        return state;
    }

    QList<Rule> storedRules() { return RuleRepository(DatabaseService::instance().store()).getAllRules(QStringLiteral("1")); }

    // Gives the first rule of that name, or nothing when there is none; tests use the empty answer
    // to show that a save stored nothing.
    std::optional<Rule> stored(const QString &name) {
        for (const Rule &rule : storedRules()) {
            if (rule.name == name) {
                return rule;
            }
        }
        return std::nullopt;
    }

    // A rule with an id and a name and no folders, conditions or actions of the test's own, so the
    // gates of the earlier steps do not hold when it is opened.
    Rule givenRule(const QString &name) {
        Rule rule;
        rule.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        rule.name = name;
        return rule;
    }

    std::unique_ptr<RootObjects> roots;
    test::TempFolder folder;
};

// Walks through all four steps in order and checks, at each gate, the reason shown while it is
// shut and that the missing value opens it.
TEST_F(RuleWizardDrawerTest, GatesFollowTheStepsValuesAndConditionsCountTheirLeaves) {
    auto state = drawer();
    // The spy is set up before the rule is opened, so a request sent too early would be counted as
    // well.
    QSignalSpy wanted(state.get(), &RuleWizardDrawerState::newConditionWanted);
    state->openNewRule();
    EXPECT_EQ(state->currentStep(), 0);
    EXPECT_FALSE(state->canProceedToNextStep());
    EXPECT_EQ(state->disabledReasonKey(), QStringLiteral("wizDisabledNoDir"));
    // With the gate shut goNext has no effect, and the step stays 0.
    state->goNext();
    EXPECT_EQ(state->currentStep(), 0);

    state->scopeStep()->handleCustomAdd(folder.mkdir("in"));
    EXPECT_TRUE(state->canProceedToNextStep());
    EXPECT_TRUE(state->disabledReasonKey().isEmpty());
    state->goNext();
    EXPECT_EQ(state->currentStep(), 1);
    // Arriving at the condition step with an empty tree asks once for the editor of a new
    // condition.
    EXPECT_EQ(wanted.count(), 1);

    // An empty group is no condition.
    state->conditionStep()->addSubGroup();
    EXPECT_FALSE(state->canProceedToNextStep());
    EXPECT_EQ(state->disabledReasonKey(), QStringLiteral("wizDisabledNoCond"));
    // The path {0} leads into the group just added. One leaf inside it is enough to open the gate,
    // so leaves are counted below the root too.
    state->conditionStep()->addNewItem({0}, leaf("a"));
    EXPECT_TRUE(state->canProceedToNextStep());
    state->goNext();
    EXPECT_EQ(state->disabledReasonKey(), QStringLiteral("wizDisabledNoAction"));
    state->actionStep()->commitNewEntry(moveTo(folder.mkdir("out")));
    state->goNext();
    EXPECT_EQ(state->currentStep(), 3);
    EXPECT_EQ(state->disabledReasonKey(), QStringLiteral("wizDisabledNoName"));
    // Blanks count as a name here: three spaces open the last gate.
    state->setRuleName("   ");
    EXPECT_TRUE(state->canProceedToNextStep());
    // Still one request: the later moves forward went to steps other than the conditions.
    EXPECT_EQ(wanted.count(), 1);
}

TEST_F(RuleWizardDrawerTest, InitialStepsHeaderJumpsAndOverlays) {
    // Pairs of the step asked for and the step shown. The steps run from 0 to 3, so 4 and -1 fall
    // back to 0, and this holds for a rule whose earlier steps are still empty.
    for (const auto &[initial, shown] : std::vector<std::pair<int, int>>{{0, 0}, {4, 0}, {-1, 0}, {1, 1}, {2, 2}, {3, 3}}) {
        auto state = drawer();
        state->open(givenRule("r"), initial, false);
        EXPECT_EQ(state->currentStep(), shown) << initial;
    }

    auto state = drawer();
    QSignalSpy wanted(state.get(), &RuleWizardDrawerState::newConditionWanted);
    state->open(givenRule("no folders"), 2, false);
    // The header refuses the jump from 2 to 0 while the rule has no folder, and the key it returns
    // says why. goBack has no such gate and reaches step 0 in two calls.
    EXPECT_EQ(state->tapStepMark(0), QStringLiteral("wizInvalidNoDir"));
    EXPECT_EQ(state->currentStep(), 2);
    state->goBack();
    EXPECT_EQ(state->currentStep(), 1);
    state->goBack();
    state->scopeStep()->handleCustomAdd(folder.mkdir("in"));
    // Two steps ahead: nothing, even with every gate holding; one ahead by the header opens no editor.
    EXPECT_TRUE(state->tapStepMark(2).isEmpty());
    EXPECT_EQ(state->currentStep(), 0);
    // The request count stays 0 below, unlike with goNext in the test before, which asks for a new
    // condition on arrival.
    state->tapStepMark(1);
    EXPECT_EQ(state->currentStep(), 1);
    EXPECT_EQ(wanted.count(), 0);
    EXPECT_EQ(state->markState(0), QStringLiteral("done"));
    EXPECT_EQ(state->markState(1), QStringLiteral("current"));
    EXPECT_EQ(state->markState(2), QStringLiteral("later"));

    // An open overlay hides the bottom bar. Leaving the step by the header and coming back must
    // close it, or the user would return to a step without its buttons.
    state->conditionStep()->openNewCondition();
    EXPECT_FALSE(state->bottomBarVisible());
    state->tapStepMark(0);
    state->tapStepMark(1);
    EXPECT_TRUE(state->bottomBarVisible());
    EXPECT_FALSE(state->conditionStep()->overlayOpen());
}

// A description and a changed trigger do not count as entered content, a name does. An existing
// rule that is opened with a name and a folder asks at once, although nothing was typed.
TEST_F(RuleWizardDrawerTest, CloseAsksOnlyWhenSomethingWasEntered) {
    auto state = drawer();
    state->openNewRule();
    state->setRuleDescription("only a description");
    state->scopeStep()->pressTrigger("Create");
    EXPECT_FALSE(state->closeNeedsAsking());
    state->setRuleName("x");
    EXPECT_TRUE(state->closeNeedsAsking());

    auto existing = drawer();
    Rule rule = givenRule("kept");
    rule.sourceDirs = {folder.mkdir("in")};
    existing->open(rule, 0, false);
    EXPECT_TRUE(existing->closeNeedsAsking());
}

// Traced in numbers: 70 percent of 1000 is 700, and a later layout at 1400 keeps that 700.
// Dragging by -100 widens to 800, so moving left enlarges the drawer. The extreme drags stop at
// 520 and at the full 1000. For 600 the share would be 420, which is raised to 520.
TEST_F(RuleWizardDrawerTest, TheWidthStartsAt70PercentAndTheHandleKeepsItInBounds) {
    auto state = drawer();
    state->layoutWidth(1000);
    EXPECT_DOUBLE_EQ(state->drawerWidth(), 700);
    state->layoutWidth(1400);
    EXPECT_DOUBLE_EQ(state->drawerWidth(), 700);
    state->dragHandle(-100, 1000);
    EXPECT_DOUBLE_EQ(state->drawerWidth(), 800);
    state->dragHandle(5000, 1000);
    EXPECT_DOUBLE_EQ(state->drawerWidth(), 520);
    state->dragHandle(-5000, 1000);
    EXPECT_DOUBLE_EQ(state->drawerWidth(), 1000);
    auto narrow = drawer();
    narrow->layoutWidth(600);
    EXPECT_DOUBLE_EQ(narrow->drawerWidth(), 520);
}

// Sets a few values and leaves the rest alone, so the stored rule shows both what was entered and
// what the wizard fills in.
TEST_F(RuleWizardDrawerTest, ANewRuleIsSavedFieldByFieldAndItsFoldersGetTheirDebounce) {
    const QString in = folder.mkdir("in");
    const QString out = folder.mkdir("out");
    auto state = completeDrawer(in, out);
    state->scopeStep()->setWait(7);
    state->scopeStep()->chooseMode("calendar");
    state->scopeStep()->choosePeriod("weekly");
    state->conditionStep()->addSubGroup();  // empty: dropped by the save
    state->setRuleDescription("desc");
    state->setSuccessSound(true);
    const RuleWizardSaveAnswer answer = test::awaitTask(state->saveRule());
    ASSERT_TRUE(answer.saved) << answer.message.toStdString();

    // No name was set, so the rule is found under the name the wizard gives to an unnamed one.
    const std::optional<Rule> rule = stored("未命名规则");
    ASSERT_TRUE(rule);
    EXPECT_TRUE(rule->isEnabled);
    EXPECT_EQ(rule->priority, 0);
    EXPECT_EQ(rule->uid, QStringLiteral("1"));
    EXPECT_EQ(rule->description, QStringLiteral("desc"));
    EXPECT_EQ(rule->sourceDirs, QStringList{in});
    // Compared as raw text: the order of the keys and the missing spaces are part of what is
    // expected, with the folder's path put in for %1.
    EXPECT_EQ(rule->sourceDirsMeta, QStringLiteral(R"([{"includeSubfolders":true,"path":"%1"}])").arg(in));
    // No trigger was pressed, so these two are the ones a new rule starts with.
    EXPECT_EQ(rule->triggers, (QList<RuleTriggerType>{RuleTriggerType::onCreated, RuleTriggerType::onModified}));
    EXPECT_EQ(rule->debounceSeconds, 7);
    EXPECT_EQ(rule->triggerMode, QStringLiteral("calendar"));
    // The test chose the mode and the period; every, the time and the five weekdays were filled in
    // by the save, so the stored map is complete by itself.
    EXPECT_EQ(jsonObjectOf(rule->scheduleConfig.value_or(QString())),
              (QVariantMap{{"type", "calendar"}, {"period", "weekly"}, {"every", 1}, {"time", "11:30"},
                           {"weekdays", QVariantList{1, 2, 3, 4, 5}}}));
    EXPECT_EQ(rule->matchMode, RuleMatchMode::all);
    // One leaf and no group: the empty group added above is gone from the stored tree.
    EXPECT_EQ(jsonListOf(rule->conditionsJson.value_or(QString())), QVariantList{leaf("match")});
    EXPECT_EQ(rule->conditionsFormatVersion, QStringLiteral("1"));
    // The conditions are stored twice, as the tree in JSON and as typed items. The leaf's type
    // "name" and op "contains" have to become the matching enum values here.
    ASSERT_EQ(rule->conditions.size(), 1);
    EXPECT_EQ(rule->conditions[0].type, ConditionType::fileNameMatch);
    EXPECT_EQ(rule->conditions[0].operator_, ConditionOperator::contains);
    ASSERT_EQ(rule->actions.size(), 1);
    EXPECT_EQ(rule->actions[0].destination, out);
    EXPECT_TRUE(rule->notifyOnError);
    EXPECT_FALSE(rule->notifyOnSuccess);
    EXPECT_TRUE(rule->playSoundOnSuccess);
    // A calendar rule's folder is not watched; the debounce comes from the wizard alone.
    EXPECT_EQ(MonitorService::instance().debounceSecondsOf(in), 7);
}

// Two outcomes are kept apart: a rule that lacks parts is saved but switched off, while a save
// without a user is refused and leaves no trace.
TEST_F(RuleWizardDrawerTest, IncompleteRulesAreStoredDisabledAndARefusalStoresNothing) {
    auto state = drawer();
    state->openNewRule();
    const QString in = folder.mkdir("in");
    state->scopeStep()->handleCustomAdd(in);
    state->setRuleName("incomplete");
    ASSERT_TRUE(test::awaitTask(state->saveRule()).saved);
    ASSERT_TRUE(stored("incomplete"));
    // The rule has a folder and a name but no condition and no action, so the save succeeds with
    // the rule disabled.
    EXPECT_FALSE(stored("incomplete")->isEnabled);

    // A rename without template makes a rule incomplete.
    auto rename = completeDrawer(folder.mkdir("in2"), folder.mkdir("out2"));
    // The drawer was complete before this entry, so the empty template alone makes the rule
    // incomplete, even with a regex given.
    rename->actionStep()->commitNewEntry({{"type", "renameFile"}, {"params", QVariantMap{{"template", ""}, {"regex", "a"}}}});
    EXPECT_FALSE(rename->isRuleConfigComplete());

    // A create-folder step needs its base, and a name the step does not refuse.
    const QString base = folder.mkdir("base");
    // An empty name is accepted. "../{Year}" climbs out of the base and "/tmp/x" is absolute, and
    // both make the rule incomplete.
    for (const auto &[name, complete] : std::vector<std::pair<QString, bool>>{{"{Year}/{Month}", true}, {"", true},
                                                                              {"../{Year}", false}, {"/tmp/x", false}}) {
        // Each round uses the same two folders; that is fine because the drawers are asked for
        // completeness and not saved.
        auto create = completeDrawer(folder.mkdir("in-create"), folder.mkdir("out-create"));
        create->actionStep()->commitNewEntry({{"type", "createDir"}, {"params", QVariantMap{{"basePath", base}, {"folderName", name}}}});
        EXPECT_EQ(create->isRuleConfigComplete(), complete) << name.toStdString();
    }
    auto noBase = completeDrawer(folder.mkdir("in-create"), folder.mkdir("out-create"));
    noBase->actionStep()->commitNewEntry({{"type", "createDir"}, {"params", QVariantMap{{"folderName", "x"}}}});
    EXPECT_FALSE(noBase->isRuleConfigComplete());

    auto refused = completeDrawer(folder.mkdir("in3"), folder.mkdir("out3"));
    // The rule is complete, so the missing user view model is the one reason left for the refusal.
    refused->setUserViewModel(nullptr);
    refused->setRuleName("refused");
    const RuleWizardSaveAnswer answer = test::awaitTask(refused->saveRule());
    EXPECT_FALSE(answer.saved);
    EXPECT_EQ(answer.message, QStringLiteral("请先登录后再创建规则"));
    EXPECT_FALSE(stored("refused"));
    // An empty answer means that no debounce was registered for the folder, so the refused save
    // did not reach the watcher.
    EXPECT_FALSE(MonitorService::instance().debounceSecondsOf(folder.file("in3")));
}

// Saves a rule, edits it, and lets the store fail during the second save. The drawer, the stored
// record and the watcher must all stay as they were, and a second try from the same drawer must
// succeed.
TEST_F(RuleWizardDrawerTest, AStoreFailureIsShownAndLosesNothing) {
    const QString in = folder.mkdir("in");
    auto first = completeDrawer(in, folder.mkdir("out"));
    first->setRuleName("kept");
    ASSERT_TRUE(test::awaitTask(first->saveRule()).saved);
    // openRule is given an id alone, so the view model's rules are loaded before it is asked for
    // the record.
    test::awaitTask(roots->ruleViewModel()->loadRules());
    const Rule before = *stored("kept");

    auto edit = drawer();
    ASSERT_TRUE(edit->openRule(before.uuid, 3));
    edit->scopeStep()->setWait(9);
    edit->setRuleName("renamed");
    edit->setRuleDescription("changed");
    // A copy taken before the save, so it can be compared with the drawer's content after the
    // failure.
    const RuleWizardContent entered = edit->content();

    // Another program holds the write lock of the database file while the user saves.
    SqliteConnection other(QString::fromUtf8(sqlite3_db_filename(DatabaseService::instance().store().connection().handle(), "main")));
    // An exclusive transaction keeps other connections from writing, and SQLite reports this as a
    // locked database, the word looked for in the message. The rollback comes before the checks,
    // since they read the same file.
    other.exec("BEGIN EXCLUSIVE");
    const RuleWizardSaveAnswer refused = test::awaitTask(edit->saveRule());
    other.exec("ROLLBACK");

    EXPECT_FALSE(refused.saved);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("locked"))) << refused.message.toStdString();
    // Not busy and still on the last step: the user can press save again without going through the
    // wizard.
    EXPECT_FALSE(edit->isBusy());
    EXPECT_EQ(edit->currentStep(), 3);
    EXPECT_EQ(edit->content().ruleName, entered.ruleName);
    EXPECT_EQ(edit->content().ruleDescription, entered.ruleDescription);
    EXPECT_EQ(edit->content().debounceValue, 9);
    EXPECT_EQ(edit->content().sourceFolders, entered.sourceFolders);
    EXPECT_EQ(edit->content().conditionTree, entered.conditionTree);
    EXPECT_EQ(edit->content().actionEntries, entered.actionEntries);
    const std::optional<Rule> untouched = stored("kept");
    ASSERT_TRUE(untouched);
    EXPECT_EQ(untouched->uuid, before.uuid);
    // An unchanged time stamp shows that the record was not written at all, not merely written
    // back with the same text.
    EXPECT_EQ(untouched->updatedAt, before.updatedAt);
    EXPECT_EQ(untouched->description, before.description);
    EXPECT_FALSE(stored("renamed"));
    // 3 is the wait the first save registered, as that drawer never set one. The 9 entered in the
    // edit may reach the watcher after a successful store, not before.
    EXPECT_EQ(MonitorService::instance().debounceSecondsOf(in), 3);

    // Once the file is free the same drawer saves what was entered.
    ASSERT_TRUE(test::awaitTask(edit->saveRule()).saved);
    const std::optional<Rule> renamed = stored("renamed");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->uuid, before.uuid);
    EXPECT_EQ(renamed->description, QStringLiteral("changed"));
    EXPECT_EQ(MonitorService::instance().debounceSecondsOf(in), 9);
}

// Covers a user closing the drawer in the middle of a save: the rest of saveRule runs on after the
// object it belongs to has been destroyed.
TEST_F(RuleWizardDrawerTest, ADrawerGoneDuringTheSaveTouchesNoWatcher) {
    auto state = drawer();
    state->openNewRule();
    const QString in = folder.mkdir("gone");
    state->scopeStep()->handleCustomAdd(in);
    state->setRuleName("gone");
    // The drawer goes away while the rule view model stores the rule.
    QObject::connect(roots->ruleViewModel(), &RuleViewModel::changed, state.get(), [&] { state.reset(); });
    // The answer is "not saved" because the drawer could not finish, yet the rule is in the store,
    // as checked below. No debounce is registered, since that part of the save belongs to the
    // drawer.
    EXPECT_FALSE(test::awaitTask(state->saveRule()).saved);
    EXPECT_FALSE(state);
    EXPECT_TRUE(stored("gone"));
    EXPECT_FALSE(MonitorService::instance().debounceSecondsOf(in));
}

TEST_F(RuleWizardDrawerTest, EditsKeepTheRecordCopiesMakeANewDisabledOne) {
    auto first = completeDrawer(folder.mkdir("in"), folder.mkdir("out"));
    first->setRuleName("original");
    ASSERT_TRUE(test::awaitTask(first->saveRule()).saved);
    test::awaitTask(roots->ruleViewModel()->loadRules());
    const Rule original = *stored("original");
    // The original has to be enabled; otherwise the disabled copy and the disabled edit below
    // would prove nothing.
    ASSERT_TRUE(original.isEnabled);

    auto copy = drawer();
    ASSERT_TRUE(copy->openCopy(original.uuid));
    copy->setRuleName("copy");
    ASSERT_TRUE(test::awaitTask(copy->saveRule()).saved);
    const Rule copied = *stored("copy");
    EXPECT_NE(copied.uuid, original.uuid);
    EXPECT_FALSE(copied.isEnabled);
    // Greater or equal, because both saves may fall on the same time stamp.
    EXPECT_GE(copied.createdAt, original.createdAt);
    EXPECT_EQ(stored("original")->uuid, original.uuid);

    // Edited and no longer complete: stored disabled.
    auto edit = drawer();
    ASSERT_TRUE(edit->openRule(original.uuid, 2));
    EXPECT_EQ(edit->currentStep(), 2);
    // The valid move is replaced by a copy without a target. That makes the rule incomplete, so
    // the save switches it off while its id and creation time stay.
    edit->actionStep()->deleteEntry(0);
    edit->actionStep()->commitNewEntry({{"type", "copyFile"}, {"params", QVariantMap{}}});
    ASSERT_TRUE(test::awaitTask(edit->saveRule()).saved);
    const Rule edited = *stored("original");
    EXPECT_EQ(edited.uuid, original.uuid);
    EXPECT_EQ(edited.createdAt, original.createdAt);
    EXPECT_FALSE(edited.isEnabled);
    const QList<Rule> all = storedRules();
    // One record of that name: the edit replaced the stored rule and did not add a second.
    EXPECT_EQ(std::count_if(all.cbegin(), all.cend(), [](const Rule &r) { return r.name == QStringLiteral("original"); }),
              1);
}

// Opens one rule three times, each time with other parts missing or broken, and checks what the
// wizard puts in their place.
TEST_F(RuleWizardDrawerTest, LoadingFallsBackOnDamagedOrMissingParts) {
    Rule rule = givenRule("loaded");
    // Folders are given without sourceDirsMeta, so both are loaded with subfolders included.
    rule.sourceDirs = {"/a", "/b"};
    rule.triggers = {RuleTriggerType::onCreated, RuleTriggerType::scheduled};
    // The stored mode "schedule" is settled by the schedule's own map: intervalMinutes leads to
    // "interval" here, and the type "calendar" leads to "calendar" in the last round.
    rule.triggerMode = "schedule";
    rule.scheduleConfig = R"({"intervalMinutes":30})";
    rule.matchMode = RuleMatchMode::any;
    // An empty tree next to a typed condition: the tree is rebuilt from the typed one, as a leaf
    // of type "ext" with the value "pdf".
    rule.conditionsJson = "[]";
    ConditionItem condition;
    condition.type = ConditionType::extensionFilter;
    condition.value = "pdf";
    rule.conditions = {condition};
    ActionItem unzip;
    unzip.type = ActionType::unzip;
    // A destination on an unzip action is read as the target mode "custom".
    unzip.destination = "/out";
    rule.actions = {unzip};

    auto state = drawer();
    state->open(rule, 0, false);
    const RuleWizardContent &content = state->content();
    EXPECT_EQ(content.sourceFolders, (QVariantList{QVariantMap{{"path", "/a"}, {"includeSubfolders", true}},
                                                   QVariantMap{{"path", "/b"}, {"includeSubfolders", true}}}));
    EXPECT_EQ(content.selectedTriggerMode, QStringLiteral("interval"));
    EXPECT_EQ(content.eventTriggers, (QStringList{"Create", "Scheduled"}));
    EXPECT_EQ(content.matchLogic, QStringLiteral("OR"));
    EXPECT_EQ(content.conditionTree,
              (QVariantList{QVariantMap{{"label", "文件类型"}, {"op", "equals"}, {"value", "pdf"}, {"exclude", false},
                                        {"type", "ext"}, {"isGroup", false}}}));
    ASSERT_EQ(content.actionEntries.size(), 1);
    const QVariantMap entry = content.actionEntries[0].toMap();
    EXPECT_EQ(entry.value("label"), QStringLiteral("解压文件"));
    EXPECT_EQ(entry.value("params").toMap().value("targetMode"), QStringLiteral("custom"));

    // Once sourceDirsMeta is present it is used instead of sourceDirs: the empty list here and the
    // broken text in the last round both leave no folders, although the rule still names /a and
    // /b.
    rule.sourceDirsMeta = "[]";
    rule.scheduleConfig = "{not json";
    // This leaf has no label, so one is chosen by its type "attr".
    rule.conditionsJson = R"([{"type":"attr","op":"equals","value":"{}","isGroup":false}])";
    state->open(rule, 0, false);
    EXPECT_TRUE(state->content().sourceFolders.isEmpty());
    EXPECT_TRUE(state->content().scheduleMap.isEmpty());
    EXPECT_EQ(state->content().conditionTree[0].toMap().value("label"), QStringLiteral("condTypeFileAttributes"));

    rule.sourceDirsMeta = "{bad";
    // A tree that cannot be parsed is treated like the empty one above: the single typed condition
    // takes its place.
    rule.conditionsJson = "[broken";
    rule.scheduleConfig = R"({"type":"calendar"})";
    state->open(rule, 0, false);
    EXPECT_TRUE(state->content().sourceFolders.isEmpty());
    EXPECT_EQ(state->content().selectedTriggerMode, QStringLiteral("calendar"));
    EXPECT_EQ(state->content().conditionTree.size(), 1);
}

// Adds drawers whose rule has a narrower condition, and real files for it to find. The sign-in and
// the store come from the parent fixture.
class RuleWizardPreviewTest : public RuleWizardDrawerTest {
protected:
    // A drawer whose rule matches files named "match*", over the given source folders.
    std::unique_ptr<RuleWizardDrawerState> previewDrawer(const QVariantList &folders) {
        auto state = drawer();
        state->openNewRule();
        for (const QVariant &entry : folders) {
            state->scopeStep()->handleCustomAdd(entry.toMap().value("path").toString());
            if (!entry.toMap().value("includeSubfolders", true).toBool()) {
                // A folder just added stands last in the list, so its index is the size less one.
                state->scopeStep()->setIncludeSubfolders(state->sourceFolders().size() - 1, false);
            }
        }
        QVariantMap starts = leaf("match");
        // "startsWith" in place of leaf's "contains", so a file counts by the beginning of its
        // name.
        starts["op"] = "startsWith";
        state->conditionStep()->addNewItem({}, starts);
        state->actionStep()->commitNewEntry(moveTo(folder.mkdir("moved")));
        return state;
    }

    // Takes just the last part of dir, so dir must lie directly in the test's folder: ".../first"
    // gives "first/match00.txt". Two digits make the order by name equal to the order by number
    // for up to 100 files.
    QStringList filesIn(const QString &dir, int count, const QString &prefix = "match") {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            paths.append(folder.write(QDir(dir).dirName() + "/" + prefix + QString::number(i).rightJustified(2, u'0') + ".txt", "x"));
        }
        return paths;
    }
};

// The first folder holds 25 matching files and the second 5. The limit of 20 is reached inside the
// first, so none of the second may appear.
TEST_F(RuleWizardPreviewTest, TheRunStopsAt20MatchesInFolderOrderAndChangesNothing) {
    const QString first = folder.mkdir("first");
    const QString second = folder.mkdir("second");
    const QStringList firstFiles = filesIn(first, 25);
    // Three files the condition does not match, so a run that ignored the condition could be
    // noticed.
    filesIn(first, 3, "other");
    filesIn(second, 5);
    auto state = previewDrawer({QVariantMap{{"path", first}}, QVariantMap{{"path", second}}});
    const qsizetype rulesBefore = storedRules().size();
    const RuleWizardPreviewAnswer answer = test::awaitTask(state->previewRule());
    ASSERT_TRUE(answer.ok) << answer.error.toStdString();
    EXPECT_EQ(answer.matches.size(), 20);
    for (const QString &path : answer.matches) {
        EXPECT_TRUE(path.startsWith(first + "/match")) << path.toStdString();
    }
    for (const QString &path : firstFiles) {
        EXPECT_TRUE(QFile::exists(path));
    }
    // The rule's action is a move into this folder. It is still empty and the source files are
    // still there, so the preview found matches without acting on them.
    EXPECT_TRUE(QDir(folder.file("moved")).isEmpty());
    EXPECT_EQ(storedRules().size(), rulesBefore);
}

// The missing folder is passed over and the run goes on. Without subfolders one file is found,
// with them both.
TEST_F(RuleWizardPreviewTest, TheSubfolderSwitchAndAMissingFolderAreHonoured) {
    const QString top = folder.mkdir("top");
    folder.write("top/match-top.txt", "x");
    folder.write("top/sub/match-deep.txt", "x");
    auto flat = previewDrawer({QVariantMap{{"path", folder.file("nowhere")}},
                               QVariantMap{{"path", top}, {"includeSubfolders", false}}});
    EXPECT_EQ(test::awaitTask(flat->previewRule()).matches, QStringList{top + "/match-top.txt"});
    auto deep = previewDrawer({QVariantMap{{"path", top}}});
    EXPECT_EQ(test::awaitTask(deep->previewRule()).matches.size(), 2);
}

TEST_F(RuleWizardPreviewTest, AFolderThatCannotBeListedEndsTheRunWithItsError) {
    const QString top = folder.mkdir("first");
    filesIn(top, 3);
    // A name longer than any folder name may be: its status cannot be read at all.
    const QString unreadable = folder.file(QString(300, u'n'));
    // The readable folder comes first and has three matches. They are dropped from the answer once
    // the second folder fails, so an error does not arrive with half a result.
    auto state = previewDrawer({QVariantMap{{"path", top}}, QVariantMap{{"path", unreadable}}});
    const RuleWizardPreviewAnswer answer = test::awaitTask(state->previewRule());
    EXPECT_FALSE(answer.ok);
    // The message names the folder that failed, so the user can tell which of several is meant.
    EXPECT_TRUE(answer.error.contains(unreadable)) << answer.error.toStdString();
    EXPECT_TRUE(answer.matches.isEmpty());
    EXPECT_FALSE(state->isBusy());
}

} // namespace
