// The condition and action template wizards over the real store, a user signed in against the
// stand-in of the cloud, and the library lists that store what the wizards hand over.
#include "presentation/templates_and_cloud/action_template_wizard_drawer_state.h"
#include "presentation/templates_and_cloud/condition_template_wizard_drawer_state.h"
#include "presentation/action_editor/rule_action_step_state.h"
#include "presentation/condition_editor/rule_condition_step_state.h"
#include "presentation/rule_workspace/template_library_view_state.h"

#include "data/repositories/library_repository.h"
#include "data/services/store/codecs/rule_codec.h"
#include "presentation/editor_parts/variant_json.h"
#include "presentation/rule_workspace/workspace_fixture.h"

using namespace quillmarsh;

namespace {

LibraryRepository library() {
    return LibraryRepository(DatabaseService::instance().store());
}

// Builds one condition node. An empty argument leaves its key out altogether, so leaf("ext",
// "equals", "") has no "value" entry and stands for a condition the user has not completed.
QVariantMap leaf(const QString &type, const QString &op, const QString &value) {
    QVariantMap node{{"isGroup", false}, {"label", "condTypeExt"}};
    if (!type.isEmpty()) {
        node["type"] = type;
    }
    if (!op.isEmpty()) {
        node["op"] = op;
    }
    if (!value.isEmpty()) {
        node["value"] = value;
    }
    return node;
}

// Wraps nodes into a nested AND group that is not excluded; the wizard numbers its members below
// the group's own position.
QVariantMap group(const QVariantList &items) {
    return {{"isGroup", true}, {"logic", "AND"}, {"items", items}, {"exclude", false}};
}

// Fixture for both template wizards. A wizard only builds a record and emits saveRequested; a
// library list writes it to the store and reports back, and the tests compare the wizard, the list
// and the stored rows.
class TemplateWizardTest : public test::WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        // Needs the signed-in user from the base setup. Clearing that user's templates lets tests
        // expect exactly one saved record.
        removeTemplatesOf(uid());
    }

    // The page's part: the list stores what the wizard hands over, and says when it is stored.
    template <typename List>
    void connectPage(TemplateWizardDrawerState &wizard, List &list, bool &stored) {
        list.setUserViewModel(user.get());
        list.start();
        QObject::connect(&wizard, &TemplateWizardDrawerState::saveRequested, [&] { list.storeWizardRecord(&wizard); });
        QObject::connect(&list, &TemplateLibraryViewState::wizardRecordStored, [&] { stored = true; });
    }

    // Makes the database reject writes to the rule table through temporary triggers on this
    // connection. Both events are covered, so the save fails whether it inserts or updates; reads
    // still work.
    static void refuseWrites() {
        const std::string table = storage::RecordCodec<Rule>::table;
        for (const char *event : {"INSERT", "UPDATE"}) {
            // ABORT undoes the current statement and passes its text on as the database error,
            // which is how "disk refused" can turn up in the notice.
            DatabaseService::instance().store().connection().exec(
                std::string("CREATE TEMP TRIGGER refuse_") + event + " BEFORE " + event + " ON \"" + table +
                "\" BEGIN SELECT RAISE(ABORT, 'disk refused'); END");
        }
    }

    // Must follow refuseWrites(), since dropping a trigger that does not exist is an error. Left
    // in place, the triggers would go on refusing writes on this connection.
    static void allowWrites() {
        for (const char *event : {"INSERT", "UPDATE"}) {
            DatabaseService::instance().store().connection().exec(std::string("DROP TRIGGER refuse_") + event);
        }
    }
};

TEST_F(TemplateWizardTest, ANewConditionTemplateIsCountedCheckedAndStoredForTheUser) {
    ConditionLibraryViewState list;
    ConditionTemplateWizardDrawerState wizard;
    wizard.setUserViewModel(user.get());
    bool stored = false;
    connectPage(wizard, list, stored);
    QStringList notice;
    // Puts title, intro and findings into one list so that their order is checked along with their
    // text.
    QObject::connect(&wizard, &TemplateWizardDrawerState::incomplete,
                     [&](const QString &title, const QString &intro, const QStringList &findings) {
                         notice = QStringList{title, intro} + findings;
                     });
    wizard.open(std::nullopt);
    EXPECT_FALSE(wizard.isEdit());
    EXPECT_EQ(wizard.conditionStep()->ownerUserId(), uid());

    RuleConditionStepState &step = *wizard.conditionStep();
    // The empty path addresses the root, so this leaf becomes condition 1, lacking only its value.
    step.addNewItem({}, leaf("ext", "equals", ""));
    // Becomes item 2, with a complete leaf 2.1 and a leaf 2.2 that has a value but neither type
    // nor operator.
    step.addNewItem({}, group({leaf("name", "contains", "a"), leaf("", "", "b")}));
    // Switches the root from AND to OR, which the stored record must show as RuleMatchMode::any.
    step.toggleLogic({});
    // Leaves are counted at every depth and the group itself is not: 1 + 2 = 3.
    EXPECT_EQ(wizard.conditionCount(), 3);
    wizard.setNameText("PDF");
    wizard.save();

    EXPECT_EQ(wizard.warnings(), (QStringList{"条件1：值不能为空", "条件2.2：类型不能为空", "条件2.2：操作符不能为空"}));
    EXPECT_EQ(notice.value(0), "模板不完整");
    EXPECT_EQ(notice, (QStringList{"模板不完整", "以下项目需要完善：", "条件1：值不能为空", "条件2.2：类型不能为空",
                                   "条件2.2：操作符不能为空"}));
    // Findings inform but do not block: the incomplete template is stored all the same.
    ASSERT_TRUE(stored);
    const QList<Rule> saved = library().getConditionTemplates(uid());
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].name, "PDF");
    EXPECT_EQ(saved[0].kind, RuleKind::conditionTemplate);
    EXPECT_EQ(saved[0].uid, uid());
    // An untouched description is stored as an empty string, not as a missing value.
    EXPECT_EQ(saved[0].description, std::optional<QString>(QString()));
    EXPECT_EQ(saved[0].matchMode, RuleMatchMode::any);
    // The stored JSON must read back as the very tree shown in the wizard, nesting and absent keys
    // included.
    EXPECT_EQ(jsonListOf(saved[0].conditionsJson.value_or("")).value_or(QVariantList()), wizard.tree());
    EXPECT_EQ(list.rowCount(), 1);
}

TEST_F(TemplateWizardTest, TheSaveButtonNeedsAnyNameAndContentAndABlankNameIsSavedWithAWarning) {
    ConditionTemplateWizardDrawerState wizard;
    wizard.open(std::nullopt);
    EXPECT_FALSE(wizard.canSave());
    EXPECT_EQ(wizard.saveTooltipKey(), "tplNameRequired");
    // Blanks are enough for the button, so the tooltip moves on from the name to the missing
    // condition. Only save() reports the name as empty.
    wizard.setNameText("   ");
    EXPECT_EQ(wizard.saveTooltipKey(), "tplCondRequired");
    wizard.conditionStep()->addNewItem({}, leaf("ext", "equals", "pdf"));
    EXPECT_TRUE(wizard.canSave());
    EXPECT_EQ(wizard.saveTooltipKey(), "");

    int handedOver = 0;
    QObject::connect(&wizard, &TemplateWizardDrawerState::saveRequested, [&] { ++handedOver; });
    wizard.save();
    EXPECT_EQ(wizard.warnings(), QStringList{"模板名称不能为空"});
    // The warning does not hold the record back: it is handed over once, with the blanks untrimmed
    // and, as no user was set on this wizard, with "guest" as owner.
    EXPECT_EQ(handedOver, 1);
    EXPECT_EQ(wizard.record().name, "   ");
    EXPECT_EQ(wizard.record().uid, "guest");
}

TEST_F(TemplateWizardTest, EditingKeepsIdentityTakesTheCurrentOwnerAndLeavesTheListedRecordUntilStored) {
    Rule listed;
    listed.kind = RuleKind::conditionTemplate;
    listed.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    listed.uid = uid();
    listed.name = "Old";
    // Dated an hour back, so a creation time renewed by the edit would show up as a difference.
    listed.createdAt = DateTime::now().addSecs(-3600);
    listed.conditionsJson = R"([{"type":"ext","op":"equals","value":"pdf","isGroup":false}])";
    library().saveConditionTemplate(listed);

    ConditionLibraryViewState list;
    ConditionTemplateWizardDrawerState wizard;
    wizard.setUserViewModel(user.get());
    bool stored = false;
    connectPage(wizard, list, stored);
    wizard.openListed(&list, listed.uuid);
    ASSERT_TRUE(wizard.isEdit());
    EXPECT_EQ(wizard.nameText(), "Old");
    EXPECT_EQ(wizard.conditionCount(), 1);
    wizard.setNameText("New");
    // A copy taken after the name was edited but before saving. It still reads "Old", which proves
    // that typing does not reach the listed record.
    const Rule before = *list.listedRow(listed.uuid);

    wizard.save();
    ASSERT_TRUE(stored);
    EXPECT_EQ(before.name, "Old");
    EXPECT_EQ(wizard.record().uuid, listed.uuid);
    EXPECT_EQ(wizard.record().createdAt.msecsTo(before.createdAt), 0);
    EXPECT_EQ(wizard.record().uid, uid());
    EXPECT_EQ(list.listedRow(listed.uuid)->name, "New");

    // Signed out, the owner becomes "guest" (the store then refuses to hand the user's record over).
    test::awaitTask(user->logout());
    // Each save reads the current user again, so the owner changes to "guest" while the uuid stays
    // that of the opened template.
    wizard.save();
    EXPECT_EQ(wizard.record().uid, "guest");
    EXPECT_EQ(wizard.record().uuid, listed.uuid);
}

TEST_F(TemplateWizardTest, ADamagedOrNonListTreeOpensEmpty) {
    // Two ways to be unusable: text that is not JSON, and valid JSON whose root is an object
    // instead of a list.
    for (const QString &json : {QString("{not json"), QString(R"({"type":"ext"})")}) {
        Rule damaged;
        damaged.kind = RuleKind::conditionTemplate;
        damaged.name = "Damaged";
        damaged.conditionsJson = json;
        damaged.matchMode = RuleMatchMode::any;
        ConditionItem flat;
        // A flat condition is supplied as well, to show that the tree stays empty and is not
        // rebuilt from it. The logic is still taken from matchMode, so any gives "OR".
        damaged.conditions = {flat};
        ConditionTemplateWizardDrawerState wizard;
        wizard.open(damaged);
        EXPECT_TRUE(wizard.tree().isEmpty()) << json.toStdString();
        EXPECT_EQ(wizard.logic(), "OR");
    }
}

TEST_F(TemplateWizardTest, AnActionTemplateOpensAsEntriesAndListsMissingTargetsAndTemplates) {
    Rule source;
    source.kind = RuleKind::actionTemplate;
    ActionItem copy;
    copy.type = ActionType::copyFile;
    copy.destination = "/target";
    source.actions = {copy};
    ActionTemplateWizardDrawerState opened;
    opened.open(source);
    ASSERT_EQ(opened.entries().size(), 1);
    // Opening turns the stored action into an editor entry, adding the label, the icon and an id
    // that the ActionItem here was not given.
    const QVariantMap entry = opened.entries()[0].toMap();
    EXPECT_EQ(entry["type"], "copyFile");
    EXPECT_EQ(entry["label"], "复制到...");
    EXPECT_FALSE(entry["id"].toString().isEmpty());
    EXPECT_FALSE(entry["icon"].toString().isEmpty());

    ActionLibraryViewState list;
    ActionTemplateWizardDrawerState wizard;
    wizard.setUserViewModel(user.get());
    // The owner reaches the action step as soon as the user is set, before the wizard is opened.
    EXPECT_EQ(wizard.actionStep()->pickerUserId(), uid());
    bool stored = false;
    connectPage(wizard, list, stored);
    wizard.open(std::nullopt);
    EXPECT_EQ(wizard.saveTooltipKey(), "tplNameRequired");
    wizard.setNameText("Tidy");
    EXPECT_EQ(wizard.saveTooltipKey(), "tplActionRequired");
    // Both entries have empty parameters, so each lacks what its type requires: the move a target
    // path, the rename a naming template. Warnings number them from one in list order.
    wizard.actionStep()->appendTemplateEntries({QVariantMap{{"type", "moveFile"}, {"params", QVariantMap{}}},
                                                QVariantMap{{"type", "renameFile"}, {"params", QVariantMap{}}}});
    ASSERT_TRUE(wizard.canSave());
    wizard.save();
    EXPECT_EQ(wizard.warnings(),
              (QStringList{"动作1（移动文件）需要设置目标路径", "动作2（重命名文件）需要设置命名模板"}));
    ASSERT_TRUE(stored);
    const QList<Rule> saved = library().getActionTemplates(uid());
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].kind, RuleKind::actionTemplate);
    // Both incomplete actions are kept, in the order they were added.
    ASSERT_EQ(saved[0].actions.size(), 2);
    EXPECT_EQ(saved[0].actions[1].type, ActionType::renameFile);
}

TEST_F(TemplateWizardTest, AFailedStoreShowsTheErrorBarAndKeepsTheWizardsEdits) {
    ActionLibraryViewState list;
    // The witness watches the list, because the list does the storing and reports the failure.
    test::ListWitness witness(list);
    ActionTemplateWizardDrawerState wizard;
    bool stored = false;
    connectPage(wizard, list, stored);
    wizard.open(std::nullopt);
    wizard.setNameText("Tidy");
    wizard.actionStep()->appendTemplateEntries({QVariantMap{{"type", "deleteFile"}, {"params", QVariantMap{}}}});
    refuseWrites();
    wizard.save();
    // Writes are allowed again before the first check, as a failed ASSERT leaves the test at once
    // and would skip this call.
    allowWrites();
    EXPECT_FALSE(stored);
    ASSERT_FALSE(witness.notices.empty());
    EXPECT_EQ(witness.notices.back().severity, "error");
    EXPECT_TRUE(witness.notices.back().content.contains("disk refused"));
    EXPECT_TRUE(library().getActionTemplates(uid()).isEmpty());
    // The failed save leaves name and entries in the wizard, so the user can try again without
    // retyping.
    EXPECT_EQ(wizard.nameText(), "Tidy");
    EXPECT_EQ(wizard.entries().size(), 1);
}

TEST_F(TemplateWizardTest, TheWidthStartsAtTheWizardsShareAndDragsWithinItsBounds) {
    ConditionTemplateWizardDrawerState condition;
    // The first layout fixes the width at 60% of the space, 600 of 1000. A later layout with 2000
    // keeps it; the action wizard starts at 70%.
    condition.layoutWidth(1000);
    EXPECT_DOUBLE_EQ(condition.drawerWidth(), 600);
    condition.layoutWidth(2000);
    EXPECT_DOUBLE_EQ(condition.drawerWidth(), 600);
    ActionTemplateWizardDrawerState action;
    action.layoutWidth(1000);
    EXPECT_DOUBLE_EQ(action.drawerWidth(), 700);

    struct Drag {
        double dx, available, expected;
    };
    // Every case starts at 700 and subtracts dx, so dragging left widens: 700 + 100 = 800. 1600 is
    // cut to the available 1000, and -200 is raised to the minimum of 520. With only 400 available
    // the limit wins over the minimum.
    for (const Drag &drag : {Drag{-100, 1000, 800}, Drag{-900, 1000, 1000}, Drag{900, 1000, 520}, Drag{0, 400, 400}}) {
        ActionTemplateWizardDrawerState wizard;
        wizard.layoutWidth(1000);
        wizard.dragHandle(drag.dx, drag.available);
        EXPECT_DOUBLE_EQ(wizard.drawerWidth(), drag.expected) << drag.dx << " " << drag.available;
    }
    ConditionTemplateWizardDrawerState narrow;
    // 60% of 400 is 240, raised to the minimum of 520. Unlike a drag, the first layout does not
    // cap the width at the available space.
    narrow.layoutWidth(400);
    EXPECT_DOUBLE_EQ(narrow.drawerWidth(), 520);
}

TEST_F(TemplateWizardTest, TheBottomBarIsLeftOutWhileTheStepsOverlayIsOpen) {
    ConditionTemplateWizardDrawerState wizard;
    wizard.open(std::nullopt);
    EXPECT_TRUE(wizard.bottomBarVisible());
    // The step's overlay alone decides whether the bar shows; closing it brings the bar back
    // without reopening the wizard.
    wizard.conditionStep()->openNewCondition();
    EXPECT_FALSE(wizard.bottomBarVisible());
    wizard.conditionStep()->closeOverlay();
    EXPECT_TRUE(wizard.bottomBarVisible());
}

} // namespace
