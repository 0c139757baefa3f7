// The editing overlay of the condition step over the test's real store and settings file:
// the step flow, commits into the tree, templates, and the extension picker's own groups.
#include "presentation/condition_editor/rule_condition_step_state.h"
#include "presentation/editor_parts/template_tab_preference.h"

#include "data/repositories/library_repository.h"
#include "data/services/database_service.h"
#include "data/services/settings_store.h"
#include "presentation/support/page_fixture.h"
#include "support/process_services.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QUrl>
#include <QUuid>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

// The label stays "condTypeName" whatever type is passed, so this builds faithful nodes for type
// "name" only. Tests that need another type spell the map out. Whole maps are compared with what
// the step stores, so a key added to stored nodes has to be added here as well.
QVariantMap leaf(const QString &type, const QString &op, const QString &value) {
    return {{"type", type}, {"label", "condTypeName"}, {"op", op}, {"value", value}, {"isGroup", false}, {"exclude", false}};
}

// A group carries no type, op or value; isGroup tells the two kinds of node apart, and items may
// itself hold leaves with their own exclude flag.
QVariantMap group(const QString &logic, const QVariantList &items) {
    return {{"isGroup", true}, {"logic", logic}, {"items", items}, {"exclude", false}};
}

// The JSON goes in unparsed, which lets tests pass broken text on purpose. The match mode matters
// only when the template lands at the root, where any becomes "OR".
Rule conditionTemplate(const QString &json, RuleMatchMode mode = RuleMatchMode::all) {
    Rule rule;
    rule.kind = RuleKind::conditionTemplate;
    rule.conditionsJson = json;
    rule.matchMode = mode;
    return rule;
}

// A condition step whose reports are stored back as its host would.
class ConditionOverlayTest : public ::testing::Test {
protected:
    // The fixture is built anew for each test, but the settings file outlives it. Removing the
    // remembered tab mode keeps a "template" choice made in one test from deciding how the overlay
    // opens in the next. The services must be up before the settings are touched.
    void SetUp() override {
        test::processServices();
        SettingsStore().remove("rule_condition_tab_mode");
        // The step does not keep its own edit: it reports the new tree and shows it once the host
        // passes it back. Without this loop nodes() would still give the old tree after a commit.
        // It also shows that setInputs must not report, since that would recurse here without end.
        QObject::connect(&step, &RuleConditionStepState::treeReported, [this](const QString &logic, const QVariantList &nodes) {
            ++reports;
            step.setInputs(logic, nodes);
        });
    }

    RuleConditionStepState step;
    // Counts removals and undo as well as commits, so a test that expects no write takes the count
    // just before the call it checks.
    int reports = 0;
};

TEST_F(ConditionOverlayTest, ANewNodeWalksTypeOperatorValueAndLandsInTheAddLinksList) {
    // The target is the group at root position 1, which already holds one leaf. The new node must
    // become its second item and leave both the root and the group's "OR" alone.
    step.setInputs("AND", {leaf("name", "equals", "a"), group("OR", {leaf("name", "equals", "b")})});
    // Connected after setInputs and counted at the end: one report for opening and one for
    // closing. Moving between steps inside the overlay adds none.
    QSignalSpy opened(&step, &RuleConditionStepState::overlayReported);
    step.addCondition({1});
    EXPECT_TRUE(step.overlayOpen());
    EXPECT_EQ(step.editStep(), "type");
    EXPECT_FALSE(step.canCommit());
    // Picking a type fills in that type's default operator and moves on to the operator step, so
    // confirm can accept the default without pickOperator being called.
    step.pickType("contentKeyword");
    EXPECT_EQ(step.editNode().value("op"), "contains");
    EXPECT_EQ(step.editStep(), "op");
    // On the operator step of a new node confirm only moves forward. The same call on the value
    // step writes the node and closes the overlay.
    step.confirm();
    EXPECT_EQ(step.editStep(), "value");
    EXPECT_EQ(step.stepTitleKey(), "panelSelectKeyword");
    EXPECT_FALSE(step.canCommit());
    // With the "[ALL]" mark taken off, only a comma and blanks remain. That counts as no keyword,
    // although the text itself is not empty.
    step.setNodeValue("[ALL] , ");
    EXPECT_FALSE(step.canCommit()) << "a mark without keywords";
    step.setNodeValue("invoice");
    EXPECT_TRUE(step.canCommit());
    step.confirm();
    EXPECT_FALSE(step.overlayOpen());
    EXPECT_EQ(opened.size(), 2);
    const QVariantMap held = step.nodes().at(1).toMap();
    EXPECT_EQ(held.value("logic"), "OR");
    ASSERT_EQ(held.value("items").toList().size(), 2);
    EXPECT_EQ(held.value("items").toList().at(1).toMap().value("value"), "invoice");
}

TEST_F(ConditionOverlayTest, OperatorlessTypesSkipTheOperatorStepBothWays) {
    step.setInputs("AND", {});
    step.openNewCondition();
    // The attributes type has no operator to choose, so the dots show two steps and goBack from
    // the value lands on the type rather than on an empty operator step.
    step.pickType("fileAttributes");
    EXPECT_EQ(step.editStep(), "value");
    EXPECT_EQ(step.stepDots(), (QStringList{"type", "value"}));
    EXPECT_TRUE(step.canCommit()) << "attributes may be confirmed with an empty value";
    step.goBack();
    EXPECT_EQ(step.editStep(), "type");
    // Picking another type after going back starts over with that type's rules: an empty value was
    // enough for attributes but is refused for a path.
    step.pickType("pathExclude");
    EXPECT_FALSE(step.canCommit());
    step.setNodeValue("/home/u/skip");
    step.confirm();
    // The skipped operator is still stored as "equals", so each leaf has the same set of keys
    // whether or not its type shows an operator step.
    EXPECT_EQ(step.nodes(), (QVariantList{QVariantMap{{"type", "pathExclude"}, {"label", "condTypePathExclude"}, {"op", "equals"},
                                                      {"value", "/home/u/skip"}, {"isGroup", false}, {"exclude", false}}}));
}

TEST_F(ConditionOverlayTest, AGroupsSecondLeafChangesInPlaceAndAVanishedPathWritesNothing) {
    // Root and group both have a leaf at index 1. An edit that lost its path {2} would change
    // "root1" instead of "g1", and the comparison with tree.at(1) below would catch it.
    const QVariantList tree{leaf("name", "equals", "root0"), leaf("name", "equals", "root1"),
                            group("AND", {leaf("name", "equals", "g0"), leaf("name", "equals", "g1")})};
    step.setInputs("OR", tree);
    step.editCondition({2}, 1, "op");
    EXPECT_EQ(step.editStep(), "op");
    // One confirm after pickOperator is enough to write the leaf. The value "g1" was not touched
    // on the way and must come through unchanged.
    step.pickOperator("startsWith");
    step.confirm();
    const QVariantList items = step.nodes().at(2).toMap().value("items").toList();
    EXPECT_EQ(items.at(1).toMap().value("op"), "startsWith");
    EXPECT_EQ(items.at(1).toMap().value("value"), "g1");
    EXPECT_EQ(step.nodes().at(1), tree.at(1));
    EXPECT_EQ(step.nodes().at(2).toMap().value("logic"), "AND");
    EXPECT_EQ(step.rootLogic(), "OR");

    step.editCondition({2}, 1, "value");
    // The tree is replaced while the overlay is open. It still has three root nodes, so path {2}
    // is within range but now leads to a leaf. Checking the length alone would not notice that the
    // edited group has gone.
    step.setInputs("OR", {leaf("name", "equals", "root0"), leaf("name", "equals", "root1"), leaf("name", "equals", "was a group")});
    const int before = reports;
    step.editValueText("x");
    step.confirm();
    EXPECT_EQ(reports, before) << "the group is gone: nothing is written";
    EXPECT_FALSE(step.overlayOpen());
}

TEST_F(ConditionOverlayTest, AnExtensionValueOpensSelectedAndCommitsAsDottedWords) {
    // The stored text is untidy on purpose: a blank after the comma, one word without a dot, a
    // repeat and a trailing comma. Reading it trims, drops the dot, skips the empty piece and
    // keeps the first "jpg", which leaves jpg and png.
    step.setInputs("AND", {QVariantMap{{"type", "ext"}, {"label", "condTypeExt"}, {"op", "contains"}, {"value", ".jpg, png,.jpg,"},
                                       {"isGroup", false}, {"exclude", false}}});
    step.editCondition({}, 0, "value");
    EXPECT_EQ(step.selectedExtensions(), (QStringList{"jpg", "png"}));
    const QStringList images{"jpg", "png", "gif", "webp", "svg", "bmp", "ico"};
    // A group is ticked only when all its words are selected. Two of the seven are, so the first
    // toggle adds the missing five and the second, now on a ticked group, takes out all seven.
    EXPECT_FALSE(step.isGroupTicked(images));
    step.toggleGroup(images);
    EXPECT_EQ(step.selectedExtensions().size(), 7);
    EXPECT_TRUE(step.isGroupTicked(images));
    step.toggleGroup(images);
    EXPECT_TRUE(step.selectedExtensions().isEmpty()) << "unticking also drops words picked before";
    EXPECT_FALSE(step.canCommit());
    // Words are stored in the order they were picked, each with its dot back and joined by a bare
    // comma, not sorted: pdf before md.
    step.toggleExtension("pdf");
    step.toggleExtension("md");
    step.confirm();
    EXPECT_EQ(step.nodes().at(0).toMap().value("value"), ".pdf,.md");
}

TEST_F(ConditionOverlayTest, EnterAndSizePresetsCommitAtOnce) {
    step.setInputs("AND", {});
    step.openNewCondition();
    step.pickType("name");
    step.pickOperator("matches");
    // submitValueText sets the value and commits in one call without asking canCommit, so even an
    // empty name is written.
    step.submitValueText("");
    EXPECT_FALSE(step.overlayOpen());
    ASSERT_EQ(step.nodes().size(), 1);
    EXPECT_EQ(step.nodes().at(0).toMap().value("value"), "") << "Enter commits unchecked";

    step.openNewCondition();
    step.pickType("size");
    // The default operator depends on the type: "equals" for a size, "contains" for keywords.
    EXPECT_EQ(step.editNode().value("op"), "equals");
    step.pickOperator("greaterThan");
    step.setNodeValue("1GB");
    // commitNow writes the value already set, as a size preset does after reporting its own. The
    // node goes to the end of the root, after the name leaf from the first half, hence index 1.
    step.commitNow();
    EXPECT_EQ(step.nodes().at(1).toMap().value("value"), "1GB");
    EXPECT_EQ(step.nodes().at(1).toMap().value("op"), "greaterThan");
}

TEST_F(ConditionOverlayTest, TemplatesGoToTheAddListOrTheRootWithTheirMatchMode) {
    // Three leaves, so the expected sizes below are 1 + 3 = 4 in both halves: the leaf that was
    // there stays and the template's leaves join it.
    const QString three = R"([{"type":"name","op":"equals","value":"a"},{"type":"ext","op":"contains","value":".pdf"},)"
                          R"({"type":"size","op":"greaterThan","value":"1MB"}])";
    step.setInputs("AND", {group("AND", {leaf("name", "equals", "g0")})});
    step.addCondition({0});
    // Into a group only the leaves are taken. The template's any would mean "OR", but the group
    // keeps "AND" and so does the root.
    step.selectTemplate(conditionTemplate(three, RuleMatchMode::any));
    EXPECT_FALSE(step.overlayOpen());
    EXPECT_EQ(step.nodes().at(0).toMap().value("items").toList().size(), 4);
    EXPECT_EQ(step.nodes().at(0).toMap().value("logic"), "AND");
    EXPECT_EQ(step.rootLogic(), "AND");

    step.setInputs("AND", {leaf("name", "equals", "r")});
    step.openNewCondition();
    // With the root as target, the template's match mode replaces the root logic: any turns "AND"
    // into "OR", which from then on also governs the leaf "r" that was there before.
    step.selectTemplate(conditionTemplate(three, RuleMatchMode::any));
    EXPECT_EQ(step.rootLogic(), "OR");
    EXPECT_EQ(step.nodes().size(), 4);
}

TEST_F(ConditionOverlayTest, AnUnreadableTemplateReportsAndKeepsThePickerOpen) {
    step.setInputs("AND", {});
    step.openNewCondition();
    step.setInputMode("template");
    QSignalSpy failures(&step, &RuleConditionStepState::templateParseFailed);
    // Four ways to be unreadable: no text at all, broken JSON, an object where a list is expected,
    // and a list whose entries are not objects. Each must give one failure signal and no partial
    // write.
    Rule missing = conditionTemplate("");
    missing.conditionsJson.reset();
    for (const Rule &record : {missing, conditionTemplate("{not json"), conditionTemplate(R"({"a":1})"),
                               conditionTemplate(R"([1,2])")}) {
        step.selectTemplate(record);
    }
    EXPECT_EQ(failures.size(), 4);
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(step.overlayOpen());
    EXPECT_EQ(step.inputMode(), "template");
    // The text is a well-formed JSON list, so it is the record's kind that this last call tests.
    Rule action = conditionTemplate("[]");
    action.kind = RuleKind::actionTemplate;
    step.selectTemplate(action);
    EXPECT_TRUE(step.overlayOpen()) << "a record of another kind is ignored";
}

TEST_F(ConditionOverlayTest, TheInputModeIsRememberedForNewNodesOnly) {
    step.setInputs("AND", {leaf("name", "equals", "a")});
    step.editCondition({}, 0, "type");
    // Switching tabs while editing an existing node still saves the choice for later, though the
    // panel in front of the user does not change. The next new condition then opens on templates.
    step.setInputMode("template");
    EXPECT_EQ(TemplateTabPreference::getConditionMode(), "template");
    EXPECT_EQ(step.editStep(), "type") << "an edited node keeps its panel";
    step.closeOverlay();
    step.openNewCondition();
    EXPECT_EQ(step.inputMode(), "template");
    // No closeOverlay comes first. editCondition has to reset the mode and the new-node flag
    // itself, or the edit would inherit the template tab and be appended as a second node.
    step.editCondition({}, 0, "op");
    EXPECT_EQ(step.inputMode(), "manual") << "a new edit replaces the one in progress";
    EXPECT_FALSE(step.isNewNode());
}

TEST_F(ConditionOverlayTest, TheModeIsReadWhenTheStepIsDrawnAndBeforeEachNewCondition) {
    // Written straight to the settings, past setInputMode, so the step can only learn of it by
    // reading the file. loadOverlayMode does that without opening the overlay.
    SettingsStore().setString("rule_condition_tab_mode", "template");
    step.loadOverlayMode();
    EXPECT_EQ(step.inputMode(), "template");
    EXPECT_FALSE(step.overlayOpen());

    step.setInputs("AND", {leaf("name", "equals", "a")});
    step.editCondition({}, 0, "value");
    EXPECT_EQ(step.inputMode(), "manual") << "an existing node opens by hand";
    // Closing does not bring back the remembered mode. "manual" from the edit stays until
    // something reads the settings again.
    step.closeOverlay();
    EXPECT_EQ(step.inputMode(), "manual");
    SettingsStore().setString("rule_condition_tab_mode", "manual");
    step.openNewCondition();
    EXPECT_EQ(step.inputMode(), "manual") << "read again before the new condition";
    step.setInputMode("template");
    step.closeOverlay();
    // Adding to a list by path starts from the remembered mode just as openNewCondition does.
    step.addCondition({});
    EXPECT_EQ(step.inputMode(), "template");
}

TEST_F(ConditionOverlayTest, ATabStillSwitchesWhenTheSettingsFileCannotBeWritten) {
    // A folder under the settings file's own name makes writing fail on any platform without
    // changing permissions. The real file is moved aside first because later tests share it.
    const QString file = SettingsStore::defaultFilePath();
    const QString aside = file + ".aside";
    ASSERT_TRUE(!QFileInfo::exists(file) || QFile::rename(file, aside));
    ASSERT_TRUE(QDir().mkpath(file)) << "a folder where the file should be";
    step.setInputs("AND", {});
    step.openNewCondition();
    // The save fails here, yet the mode held in memory must change all the same and the overlay
    // must stay open.
    step.setInputMode("template");
    EXPECT_EQ(step.inputMode(), "template");
    EXPECT_TRUE(step.overlayOpen());
    // The folder has to go before the file can return, since QFile::rename does not overwrite an
    // existing target. The checks above use EXPECT rather than ASSERT so that this restore runs
    // even when one of them fails.
    QDir(file).removeRecursively();
    if (QFileInfo::exists(aside)) {
        QFile::rename(aside, file);
    }
}

TEST_F(ConditionOverlayTest, ARowDeletedWhileANewNodeIsMadeStaysDeleted) {
    step.setInputs("OR", {leaf("name", "equals", "keep"), leaf("name", "equals", "drop"),
                          group("AND", {leaf("name", "equals", "g0"), leaf("name", "equals", "g1")})});
    // The new node is aimed at the group at root position 2. Removing "drop" at position 1 moves
    // that group to position 1, so the pending target must move with it, or the commit would look
    // for a third root node that no longer exists.
    step.addCondition({2});
    step.pickType("name");
    step.pickOperator("contains");
    // This removal is inside the target group. It changes the items but not where the group
    // stands, so the node must be appended to the list as it is now, after "g1", and "g0" must not
    // come back.
    step.removeLeaf({2}, 0);
    step.removeLeaf({}, 1);
    step.editValueText("new");
    step.confirm();
    // Compared as a whole tree, so a deleted row returning from a copy taken when the overlay
    // opened would show up at once.
    const QVariantList expected{leaf("name", "equals", "keep"),
                                group("AND", {leaf("name", "equals", "g1"),
                                              QVariantMap{{"type", "name"}, {"label", "condTypeName"}, {"op", "contains"},
                                                          {"value", "new"}, {"isGroup", false}, {"exclude", false}}})};
    EXPECT_EQ(step.nodes(), expected);
    EXPECT_EQ(step.rootLogic(), "OR");

    step.openNewCondition();
    step.pickType("size");
    // The same rule with the root as target: "keep" goes, leaving the group alone, and the commit
    // makes two nodes rather than three.
    step.removeLeaf({}, 0);
    step.setNodeValue("5MB");
    step.commitNow();
    ASSERT_EQ(step.nodes().size(), 2);
    EXPECT_EQ(step.nodes().at(0), expected.at(1)) << "the root as it stands now, with the new node at its end";
    EXPECT_EQ(step.nodes().at(1).toMap().value("value"), "5MB");
}

TEST_F(ConditionOverlayTest, TheAddListFollowsRemovalsAndUndoAndAGoneListTakesNothing) {
    const QVariantList tree{leaf("name", "equals", "a"), group("OR", {leaf("name", "equals", "g0")}), leaf("name", "equals", "b")};
    step.setInputs("AND", tree);
    // The target group moves from 1 to 0 when "a" is removed and back to 1 on undo. Removing "b"
    // at position 2, behind the group, must not shift it. The commit then finds the group at 1.
    step.addCondition({1});
    step.removeLeaf({}, 0);
    step.undoRemoval();
    step.removeLeaf({}, 2);
    step.pickType("name");
    step.pickOperator("equals");
    step.submitValueText("new");
    EXPECT_EQ(step.nodes(), (QVariantList{leaf("name", "equals", "a"),
                                          group("OR", {leaf("name", "equals", "g0"),
                                                       QVariantMap{{"type", "name"}, {"label", "condTypeName"}, {"op", "equals"},
                                                                   {"value", "new"}, {"isGroup", false}, {"exclude", false}}})}));

    step.setInputs("AND", tree);
    step.addCondition({1});
    // Removing its only leaf removes the group too, and "b" slides into position 1. A target kept
    // as a bare position would now point at that leaf.
    step.removeLeaf({1}, 0);
    const QVariantList withoutGroup{leaf("name", "equals", "a"), leaf("name", "equals", "b")};
    EXPECT_EQ(step.nodes(), withoutGroup) << "the group went with its last leaf";
    // Taken after the removal, which is itself a report.
    int before = reports;
    step.submitValueText("lost");
    EXPECT_EQ(reports, before) << "the list is gone: nothing is written";
    EXPECT_EQ(step.nodes(), withoutGroup) << "no leaf became a group";

    step.setInputs("AND", {group("AND", {leaf("name", "equals", "g0")}), leaf("name", "equals", "b")});
    step.addCondition({0});
    step.setInputMode("template");
    // The group is removed directly this time, and "b" moves to position 0. The template is
    // readable, so nothing is written only because its target list has gone. The overlay closes
    // without a failure.
    step.removeGroup({0});
    before = reports;
    step.selectTemplate(conditionTemplate(R"([{"type":"name","op":"equals","value":"t"}])"));
    EXPECT_EQ(reports, before);
    EXPECT_EQ(step.nodes(), (QVariantList{leaf("name", "equals", "b")}));
    EXPECT_FALSE(step.overlayOpen());
}

TEST_F(ConditionOverlayTest, AnExistingExtensionRowConfirmedUnchangedKeepsItsValue) {
    // The value is already in the form a commit writes, dotted and without blanks, so reading it
    // into words and writing it back gives the same text. The operator "notContains" must not fall
    // back to the type's default.
    const QVariantMap ext{{"type", "ext"}, {"label", "condTypeExt"}, {"op", "notContains"}, {"value", ".jpg,.png"},
                          {"isGroup", false}, {"exclude", false}};
    step.setInputs("AND", {group("OR", {leaf("name", "equals", "g0"), ext})});
    step.editCondition({0}, 1, "value");
    EXPECT_EQ(step.selectedExtensions(), (QStringList{"jpg", "png"}));
    EXPECT_TRUE(step.canCommit());
    step.confirm();
    EXPECT_EQ(step.nodes().at(0).toMap().value("items").toList().at(1), ext);
    // Confirming without a change is still one report. The step does not compare old and new.
    EXPECT_EQ(reports, 1);
}

TEST_F(ConditionOverlayTest, TypedExtensionsJoinAUserGroupAndEndUpSelected) {
    // Groups are stored per user and the store is shared by the whole run. A fresh id makes sure
    // that the list starts empty and that at(0) below is the group made here.
    step.setOwnerUserId("group-owner-" + QUuid::createUuid().toString(QUuid::WithoutBraces));
    EXPECT_TRUE(step.customGroups().isEmpty());
    step.openGroupInput(RuleConditionStepState::kNewGroupInput);
    step.setNewGroupNameText("   ");
    step.createNewGroup();
    EXPECT_TRUE(step.groupInputOpen()) << "a blank name creates nothing";
    // The name is trimmed before it is stored, and a name that trims to nothing leaves the input
    // open for another try.
    step.setNewGroupNameText(" Mine ");
    step.createNewGroup();
    EXPECT_FALSE(step.groupInputOpen());
    ASSERT_EQ(step.customGroups().size(), 1);
    const QVariantMap created = step.customGroups().at(0).toMap();
    EXPECT_EQ(created.value("name"), "Mine");
    EXPECT_TRUE(step.isGroupTicked(created.value("words").toStringList())) << "an empty group counts as ticked";

    step.setInputs("AND", {});
    step.openNewCondition();
    // The type is picked before the group input is opened, because picking a type closes that
    // input, as the end of this test shows.
    step.pickType("ext");
    const qint64 id = created.value("id").toLongLong();
    step.openGroupInput(id);
    // Commas and blanks separate words, a semicolon does not. Letters become lower case and dots
    // are dropped wherever they stand, so "tar.gz" gives "targz". The eleven-letter word is left
    // out, and the last JPG repeats the first.
    step.setGroupExtensionsText(".JPG, mp4 png;gif tar.gz abcdefghijk JPG");
    step.appendExtensionsToGroup(id);
    EXPECT_FALSE(step.groupInputOpen());
    const QStringList words{"jpg", "mp4", "png;gif", "targz"};
    EXPECT_EQ(step.customGroups().at(0).toMap().value("words").toStringList(), words);
    EXPECT_EQ(step.selectedExtensions(), words);
    // A second repository reads the group back from the store, which shows that the words were
    // saved and not just kept in the step's own list.
    const QList<Rule> stored = LibraryRepository(DatabaseService::instance().store()).getCustomFileTypeGroups(step.ownerUserId());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).extensions, words);

    step.openGroupInput(id);
    // A lone comma yields no word, so nothing is saved.
    step.setGroupExtensionsText(" , ");
    step.appendExtensionsToGroup(id);
    EXPECT_TRUE(step.groupInputOpen()) << "nothing to add keeps the input";
    step.pickType("name");
    EXPECT_FALSE(step.groupInputOpen()) << "picking a type resets the group input";
}

TEST_F(ConditionOverlayTest, DottedGroupEntriesAreWordsAndTheGroupsLoadOncePerUser) {
    const QString owner = "dotted-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Saved past the step and before the owner is set, since setting the owner is what loads the
    // groups. Its entries have leading dots, unlike those the step writes itself.
    Rule dotted;
    dotted.kind = RuleKind::fileTypeGroup;
    dotted.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    dotted.uid = owner;
    dotted.name = "From the editor";
    dotted.extensions = {".jpg", ".png"};
    LibraryRepository(DatabaseService::instance().store()).saveCustomFileTypeGroup(dotted);

    // Connected before the first setOwnerUserId so that the load it causes is counted. The second
    // call with the same id must not read the store again.
    QSignalSpy loads(&step, &RuleConditionStepState::groupsChanged);
    step.setOwnerUserId(owner);
    step.setOwnerUserId(owner);
    EXPECT_EQ(loads.size(), 1) << "the same user loads once";
    const QStringList words = step.customGroups().at(0).toMap().value("words").toStringList();
    EXPECT_EQ(words, (QStringList{"jpg", "png"}));
    step.setInputs("AND", {});
    step.openNewCondition();
    step.pickType("ext");
    step.pickOperator("contains");
    // Dots are stripped on loading and added on commit. If the stored form were passed through,
    // the value would come out as "..jpg,..png".
    step.toggleGroup(words);
    step.confirm();
    EXPECT_EQ(step.nodes().at(0).toMap().value("value"), ".jpg,.png");
    const int before = loads.size();
    // An empty id is a change of user like any other and also reports the groups as changed.
    step.setOwnerUserId("");
    EXPECT_EQ(loads.size(), before + 1) << "a change of user loads again";
}

TEST_F(ConditionOverlayTest, HelpLinksOpenTheirSettingsAddressesOnlyWhenOpenable) {
    test::PageFixture browser;
    // Web addresses are recorded rather than handed to a real browser, which makes the list below
    // the evidence of what was opened.
    browser.catchWebAddresses();
    SettingsStore().setString("regex_tutorial_url", "https://guide.example.com/regex");
    // A file address is refused: the call returns false and nothing is added to the list.
    // Otherwise a value in the settings file could start a local program.
    SettingsStore().setString("regex_ai_chat_url", "file:///usr/bin/xterm");
    EXPECT_TRUE(RuleConditionStepState::openRegexHelp("tutorial"));
    EXPECT_FALSE(RuleConditionStepState::openRegexHelp("aiChat"));
    EXPECT_EQ(browser.webAddressesOpened(), QStringList{"https://guide.example.com/regex"});
    SettingsStore().remove("regex_tutorial_url");
    SettingsStore().remove("regex_ai_chat_url");
    // QDesktopServices keeps URL handlers for the whole process. They are taken off here so that
    // no later test is routed to this one's fixture.
    for (const char *scheme : {"http", "https"}) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
}

} // namespace
