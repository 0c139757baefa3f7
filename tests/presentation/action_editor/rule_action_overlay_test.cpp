// The editing overlay of the action step and its editors over the test's real store and
// settings file: pages, the text boxes kept across entries, templates, the block editor, the
// recent folders, and each editor's parameters through the mapper and back.
#include "presentation/action_editor/action_item_mapper.h"
#include "presentation/action_editor/rule_action_step_state.h"
#include "presentation/editor_parts/template_tab_preference.h"

#include "data/services/settings_store.h"
#include "services/recent_paths_service.h"
#include "support/process_services.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

// The id follows from the type, so two entries of one type would share it; the chains built here
// use each type once.
QVariantMap entry(const QString &type, const QVariantMap &params) {
    return {{"id", "e-" + type}, {"type", type}, {"label", type}, {"params", params}};
}

// The entry as it would be stored and read back.
QVariantMap throughTheMapper(const QVariantMap &uiEntry) {
    return ActionItemMapper::buildUiParams(ActionItemMapper::buildActionItemFromUi(uiEntry));
}

// The fixture plays the part of the overlay's owner. RuleActionStepState does not count on its own
// change to the chain but reports the new one, and the handler feeds it back through setEntries;
// without that, entries() would not show what a confirm did. The reports counter tells a change
// from a mere closing of the overlay.
class ActionOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::processServices();
        // The tab mode is kept in the settings, so one left by an earlier test would decide how
        // the next overlay opens.
        SettingsStore().remove("rule_action_tab_mode");
        // The connection has no context object, but it ends with its sender, step, which is a
        // member like the counter it touches.
        QObject::connect(&step, &RuleActionStepState::entriesReported, [this](const QVariantList &chain) {
            ++reports;
            step.setEntries(chain);
        });
    }

    RuleActionStepState step;
    int reports = 0;
};

// Opening the move loads its target into the shared text box, and the box keeps it after the
// overlay closes. A new copy therefore starts with /srv/in and can be confirmed without typing.
TEST_F(ActionOverlayTest, ANewCopyShowsTheLastMovesTargetAndIsConfirmableAtOnce) {
    step.setEntries({entry("moveFile", {{"target", "/srv/in"}, {"subPath", "{Year}"}})});
    step.openEntry(0);
    EXPECT_EQ(step.persistentText("moveTarget"), "/srv/in");
    EXPECT_EQ(step.backTooltipKey(), "actPrevStep");
    EXPECT_FALSE(step.backEnabled());
    step.back();
    EXPECT_EQ(step.editType(), "moveFile") << "back on an existing entry's core page does nothing";
    step.closeOverlay();
    // Opening and closing without a confirm reports nothing.
    EXPECT_EQ(reports, 0);

    step.openNewEntry();
    EXPECT_EQ(step.inputMode(), "manual");
    EXPECT_EQ(step.editType(), "");
    // No action type is picked yet, so there is nothing to confirm.
    EXPECT_FALSE(step.canCommit());
    step.pickActionType("copyFile");
    EXPECT_TRUE(step.canCommit());
    step.confirm();
    const QVariantList chain = step.entries();
    EXPECT_EQ(reports, 1);
    ASSERT_EQ(chain.size(), 2);
    EXPECT_EQ(chain.at(0).toMap().value("type"), "copyFile") << "a move ends the chain: the copy goes before it";
    EXPECT_EQ(chain.at(0).toMap().value("params").toMap().value("target"), "/srv/in");
    EXPECT_FALSE(step.overlayOpen());
}

// Unzip has two pages: the first confirm only moves on from core to advanced, the second stores
// the entry. Going back keeps what was edited.
TEST_F(ActionOverlayTest, UnzipGoesCoreThenAdvancedThenCommits) {
    step.setEntries({});
    step.openNewEntry();
    step.pickActionType("unzip");
    EXPECT_EQ(step.confirmTooltipKey(), "actBtnConfirmContinue");
    step.updateEditParam("targetMode", "custom");
    step.editPersistentText("unzipTarget", "/srv/out");
    step.confirm();
    EXPECT_EQ(step.editStep(), "advanced");
    EXPECT_EQ(step.confirmTooltipKey(), "actBtnConfirm");
    step.updateEditParam("postAction", "delete");
    step.back();
    EXPECT_EQ(step.editStep(), "core");
    EXPECT_EQ(step.editParams().value("postAction"), "delete") << "both pages edit one post action";
    // After back the overlay is on the core page again, so two confirms are needed to store the
    // entry.
    step.confirm();
    step.confirm();
    ASSERT_EQ(step.entries().size(), 1);
    const QVariantMap params = step.entries().at(0).toMap().value("params").toMap();
    EXPECT_EQ(params.value("target"), "/srv/out");
    EXPECT_EQ(throughTheMapper(step.entries().at(0).toMap()).value("postAction"), "delete");

    step.openNewEntry();
    step.pickActionType("unzip");
    // The typed folder stays in its box when the mode changes to current; the mode decides what
    // the entry means.
    step.editPersistentText("unzipTarget", "/typed");
    step.updateEditParam("targetMode", "current");
    step.confirm();
    step.confirm();
    ASSERT_EQ(step.entries().size(), 2);
    EXPECT_EQ(step.entries().at(0).toMap().value("params").toMap().value("targetMode"), "current")
        << "an unzip that deletes its archive ends the chain: the new one goes before it";
}

// A rename can be confirmed while it has a template or a non-empty pattern. The steps below take
// each away in turn and watch canCommit follow.
TEST_F(ActionOverlayTest, RenameStartsWithTheFileNameAndNeedsATemplateOrAPattern) {
    step.setEntries({});
    step.openNewEntry();
    step.pickActionType("renameFile");
    EXPECT_EQ(step.editParams(), (QVariantMap{{"template", "{FileName}"}, {"case", "none"}}));
    EXPECT_TRUE(step.canCommit());
    step.setTemplateEnabled(false);
    EXPECT_FALSE(step.canCommit());
    // Switching the pattern on fills in a default, \d+, so the entry can be confirmed again at
    // once.
    step.setRegexEnabled(true);
    EXPECT_EQ(step.editParams().value("regex"), "\\d+");
    EXPECT_TRUE(step.canCommit());
    step.editRegexReplace("x");
    // An emptied pattern is held as null, not as an empty text, and does not count as a pattern
    // for canCommit.
    step.editRegex("");
    EXPECT_TRUE(step.editParams().value("regex").isNull());
    EXPECT_EQ(step.editParams().value("regexReplace"), "x") << "emptying the pattern keeps the replacement";
    EXPECT_FALSE(step.canCommit());
    // On and then off: only the switch clears the replacement, in contrast to emptying the pattern
    // above.
    step.setRegexEnabled(true);
    step.setRegexEnabled(false);
    EXPECT_TRUE(step.editParams().value("regexReplace").isNull());
    step.setRegexEnabled(true);
    step.updateEditParam("case", "upper");
    step.updateEditParam("case", "none");
    step.confirm();
    const QVariantMap stored = throughTheMapper(step.entries().at(0).toMap());
    // The template was switched off and not restored, so it is stored empty and the pattern alone
    // carries the rename.
    EXPECT_TRUE(stored.value("template").toString().isEmpty());
    EXPECT_EQ(stored.value("regex"), "\\d+");
    EXPECT_EQ(stored.value("case"), "none");
}

// The folder name may stay empty or come from a preset, but without a base path the step cannot be
// confirmed.
TEST_F(ActionOverlayTest, CreateFolderNeedsABasePathAndItsPresetsNestWithSlashes) {
    step.setEntries({});
    step.openNewEntry();
    step.pickActionType("createDir");
    EXPECT_EQ(step.templateBlocks("folderName").size(), 1) << "an empty name shows its trailing box alone";
    step.applyPreset("folderName", step.presetsFor("folderName").at(0).toMap().value("template").toString());
    EXPECT_EQ(step.persistentText("folderName"), "{Year}/{Month}");
    // The expected text is a constant, so the preview has to use a fixed sample date and not the
    // day of the run.
    EXPECT_EQ(step.previewOf("{Year}/{Month}", false), "2026/02");
    EXPECT_FALSE(step.canCommit());
    step.editPersistentText("basePath", "/srv/base");
    EXPECT_TRUE(step.canCommit());
    step.confirm();
    const QVariantMap stored = throughTheMapper(step.entries().at(0).toMap());
    EXPECT_EQ(stored.value("basePath"), "/srv/base");
    EXPECT_EQ(stored.value("folderName"), "{Year}/{Month}");
}

// The attributes panel exchanges its state as JSON text, while the entry keeps a map. No choice at
// all gives an empty text and can still be confirmed.
TEST_F(ActionOverlayTest, TheAttributesEditorReadsAndWritesBothModes) {
    step.setEntries({});
    step.openNewEntry();
    step.pickActionType("modifyFileAttributes");
    EXPECT_EQ(step.attributesPanelValue(), "");
    EXPECT_TRUE(step.canCommit());
    step.applyAttributesReport(R"({"readOnly":"remove","hidden":"ignore"})");
    EXPECT_EQ(step.editParams(), (QVariantMap{{"readOnly", "remove"}, {"hidden", "ignore"}}));
    // The panel expects readOnly before hidden. A QVariantMap is ordered by key and would put
    // hidden first, so dumping the map as it stands would not give this text.
    EXPECT_EQ(step.attributesPanelValue(), R"({"readOnly":"remove","hidden":"ignore"})");
    // A report that cannot be read leaves the two earlier settings in place.
    step.applyAttributesReport("nonsense");
    EXPECT_EQ(step.editParams().size(), 2);
    step.confirm();
    EXPECT_EQ(throughTheMapper(step.entries().at(0).toMap()).value("readOnly"), "remove");
}

// Actions from a template go to the end in their own order, even behind a move, whereas a single
// new entry is placed before it. Here the chain becomes move, copy, compress.
TEST_F(ActionOverlayTest, TemplateActionsAreAppendedAndTheModeIsRemembered) {
    step.setEntries({entry("moveFile", {{"target", "/a"}})});
    step.openNewEntry();
    step.setInputMode("template");
    EXPECT_EQ(TemplateTabPreference::getActionMode(), "template");
    Rule record;
    record.kind = RuleKind::actionTemplate;
    ActionItem copy;
    copy.type = ActionType::copyFile;
    // The copy has a destination but no params, so the target seen below has to come from that
    // field.
    copy.destination = "/b";
    ActionItem zip;
    zip.type = ActionType::compress;
    record.actions = {copy, zip};
    step.selectTemplate(record);
    EXPECT_FALSE(step.overlayOpen());
    ASSERT_EQ(step.entries().size(), 3);
    EXPECT_EQ(step.entries().at(1).toMap().value("type"), "copyFile");
    EXPECT_EQ(step.entries().at(1).toMap().value("params").toMap().value("target"), "/b");
    EXPECT_EQ(step.entries().at(2).toMap().value("type"), "compress");
    // The records bring no id for the entry, so one has to be made on insertion.
    EXPECT_FALSE(step.entries().at(2).toMap().value("id").toString().isEmpty());

    step.openNewEntry();
    EXPECT_EQ(step.inputMode(), "template");
    // The same actions under another kind: only the kind can be the reason that nothing is taken
    // and the overlay stays open.
    record.kind = RuleKind::conditionTemplate;
    step.selectTemplate(record);
    EXPECT_TRUE(step.overlayOpen()) << "another kind is ignored";
}

// start opens the overlay only for an empty chain, and a new entry begins in the mode read from
// the settings.
TEST_F(ActionOverlayTest, AnEmptyChainOpensANewEntryByItselfInTheRememberedMode) {
    SettingsStore().setString("rule_action_tab_mode", "template");
    step.setEntries({entry("compress", {})});
    step.start();
    EXPECT_FALSE(step.overlayOpen()) << "a chain with entries waits for the add button";
    step.setEntries({});
    // Attached after the first start, so the count of one belongs to the second start alone.
    QSignalSpy reported(&step, &RuleActionStepState::overlayReported);
    step.start();
    EXPECT_TRUE(step.overlayOpen());
    EXPECT_TRUE(step.isNewEntry());
    EXPECT_EQ(step.inputMode(), "template");
    EXPECT_EQ(reported.size(), 1);
    step.setInputMode("manual");
    step.closeOverlay();
    step.openNewEntry();
    EXPECT_EQ(step.inputMode(), "manual") << "the tab tapped last is remembered";
}

// The second entry is open when the chain shrinks to one. Its index 1 no longer exists, so confirm
// has to close without writing or reporting anything.
TEST_F(ActionOverlayTest, AChangedEntryWhosePlaceIsGoneIsDropped) {
    step.setEntries({entry("compress", {}), entry("deleteFile", {})});
    step.openEntry(1);
    step.setEntries({entry("compress", {})});
    step.confirm();
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(step.overlayOpen());
}

// A template is shown as a row of blocks, placeholders alternating with text boxes, and each edit
// rebuilds the text from that row. A box key consists of the field name, _t_ and the number of the
// text box, with placeholders not counted.
TEST_F(ActionOverlayTest, TheBlockEditorSplitsCleansAndReseeds) {
    step.setEntries({});
    step.openNewEntry();
    step.pickActionType("moveFile");
    step.setSubPathEnabled(true);
    EXPECT_EQ(step.persistentText("subPath"), "{Year}/{Month}");
    EXPECT_EQ(step.previewOf(step.editParams().value("subPath").toString(), false), "2026/02");

    step.applyPreset("subPath", "{Year}");
    QVariantList blocks = step.templateBlocks("subPath");
    // The placeholder is followed by an empty box, so that text can be typed after it. It is the
    // second block but the first text box, hence number 0.
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_TRUE(blocks.at(0).toMap().value("isToken").toBool());
    const QString trailing = blocks.at(1).toMap().value("boxKey").toString();
    EXPECT_EQ(trailing, "subPath_t_0");
    step.editSegment("subPath", trailing, "x", 1);
    EXPECT_EQ(step.editParams().value("subPath"), "{Year}x");
    // The colon and the question mark are dropped, the slash stays. Caret 4 would lie beyond the
    // three characters left, so it comes back as 3.
    const QVariantMap cleaned = step.editSegment("subPath", trailing, "x:/?y", 4);
    EXPECT_EQ(cleaned.value("text"), "x/y") << "a sub-folder keeps its slashes";
    EXPECT_EQ(cleaned.value("caret"), 3);

    // An opening brace without its partner is no placeholder: it splits the text into the boxes a
    // and b and belongs to neither. Rebuilding after the edit therefore gives a + bc = abc.
    step.applyPreset("subPath", "a{b");
    blocks = step.templateBlocks("subPath");
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks.at(0).toMap().value("text"), "a");
    EXPECT_EQ(blocks.at(1).toMap().value("text"), "b");
    step.editSegment("subPath", "subPath_t_1", "bc", 2);
    EXPECT_EQ(step.editParams().value("subPath"), "abc") << "the stray brace is gone";

    step.applyPreset("subPath", "{Day}-{Year}_{Day}");
    // Only the first of the two equal placeholders goes. The dash is then the first block, and its
    // box answers to number 0.
    step.removeDynamicBlock("subPath", "{Day}");
    EXPECT_EQ(step.editParams().value("subPath"), "-{Year}_{Day}");
    step.editSegment("subPath", "subPath_t_0", "+", 1);
    EXPECT_EQ(step.editParams().value("subPath"), "+{Year}_{Day}") << "boxes follow a removal";
    // A new placeholder is added at the end, behind the last {Day}.
    step.addDynamicBlock("subPath", "{Quarter}");
    EXPECT_EQ(step.editParams().value("subPath"), "+{Year}_{Day}{Quarter}");
    step.setSubPathEnabled(false);
    EXPECT_EQ(step.editParams().value("subPath"), "");
    step.setSubPathEnabled(true);
    // Box 0 now sits between {Year} and {Month} and already holds the slash, so the edit changes
    // nothing. With the old boxes still in place, number 0 would be the one at the front.
    step.editSegment("subPath", "subPath_t_0", "/", 1);
    EXPECT_EQ(step.editParams().value("subPath"), "{Year}/{Month}") << "a switch re-seeds the boxes";

    step.pickActionType("renameFile");
    // A file name may hold no separators, so both slashes and the colon go, where the sub-folder
    // field above kept its slash. The caret moves from 6 to 3, the new length.
    const QVariantMap refused = step.editSegment("template", "template_t_0", "a/b\\c:", 6);
    EXPECT_EQ(refused.value("text"), "abc");
    EXPECT_EQ(refused.value("caret"), 3);
    EXPECT_EQ(step.previewOf("{Date}_{FileName}", true), "20260207_毕业论文.docx") << "outside the interface the texts are Chinese";
}

// Picking a folder in the dialog sets the field and puts the folder at the front of the recent
// list; choosing a chip from that list only sets the field.
TEST_F(ActionOverlayTest, RecentFoldersComeFromTheCommonFoldersAndAPickRecordsIt) {
    const QString first = QDir::homePath() + "/Documents";
    const QString second = "/srv/archive/2024-quarterly-reports";
    step.setEntries({});
    step.openNewEntry();
    step.pickActionType("moveFile");
    step.folderPicked("moveTarget", first);
    step.folderPicked("moveTarget", second);
    // Only the front is compared, because the list may already hold other folders.
    EXPECT_EQ(step.recentPaths().mid(0, 2), (QStringList{second, first}));
    step.folderPicked("moveTarget", first);
    EXPECT_EQ(step.recentPaths().mid(0, 2), (QStringList{first, second})) << "a listed folder moves to the front";
    // The repeated pick has to move the existing item, not add a second one.
    EXPECT_EQ(step.recentPaths().count(first), 1);
    step.pickRecentPath("moveTarget", second);
    EXPECT_EQ(step.editParams().value("target"), second);
    EXPECT_EQ(step.recentPaths().first(), first) << "a chip leaves the list alone";

    EXPECT_EQ(RuleActionStepState::pathLabel(first), "📁 Documents");
    EXPECT_EQ(RuleActionStepState::pathLabel("/"), "💾 /");
    // Labels use the last path part, cut after 12 characters: 2024-quarterly-reports becomes
    // 2024-quarter and three dots.
    EXPECT_EQ(RuleActionStepState::pathLabel(second), "2024-quarter...");
    // The home folder's name depends on the machine, so the expected label is worked out with the
    // same limit of 12.
    const QString homeName = QDir(QDir::homePath()).dirName();
    EXPECT_EQ(RuleActionStepState::pathLabel(QDir::homePath()),
              homeName.size() > 12 ? homeName.left(12) + "..." : homeName) << "the home folder itself by its name";
}

} // namespace
