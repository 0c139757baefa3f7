// The workspace page's tabs, tips, menus and editor fields.
#include "presentation/rule_workspace/rule_engine_shell_page_state.h"
#include "presentation/rule_workspace/watchdog_view_state.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

// Drives the workspace page's state object without any window: each test sets a tab, opens the
// menu or chooses an entry, then reads the state or counts signals. The current tab decides which
// entries the menu holds and what the same entry id leads to: a wizard flag, a request signal, or
// a flag that another object answers. The last test joins the page to the protection list by two
// connections, so a request travels from page to list and its clearing travels back.
QStringList entryIds(const RuleEngineShellPageState &state) {
    QStringList ids;
    for (const QVariant &entry : state.menuEntries()) {
        ids.append(entry.toMap().value("kind") == "divider" ? "|" : entry.toMap().value("id").toString());
    }
    return ids;
}

} // namespace

TEST(RuleEngineShellPageStateTest, TabsMenusAndTips) {
    RuleEngineShellPageState state;
    EXPECT_EQ(state.tabs().size(), 6);
    EXPECT_EQ(state.addButtonLabelKey(), "rule");
    // The two sets differ by createFromCloud alone, which tabs 3 and 4 lack. The bars are the
    // dividers as entryIds writes them, so their places are checked too.
    const QStringList withCloud{"directCreate", "createFromCloud", "|", "manageCloudRules", "|", "uploadAll"};
    const QStringList withoutCloud{"directCreate", "|", "manageCloudRules", "|", "uploadAll"};
    const QList<QStringList> expected{withCloud, withCloud, withCloud, withoutCloud, withoutCloud, withCloud};
    const QStringList labels{"rule", "conditionTemplate", "actionTemplate", "commonDirectories", "fileTypeGroups",
                             "protectionRules"};
    for (int tab = 0; tab < 6; ++tab) {
        state.setCurrentTab(tab);
        EXPECT_EQ(entryIds(state), expected[tab]) << tab;
        EXPECT_EQ(state.addButtonLabelKey(), labels[tab]);
    }
    // A tab past the end is brought back to the last one: 9 becomes 5.
    state.setCurrentTab(9);
    EXPECT_EQ(state.currentTab(), 5);

    EXPECT_EQ(RuleEngineShellPageState::tips(0, "zh").first(), "拖拽左侧序号可调整规则执行优先级，序号越小越先执行。");
    // A language without tips of its own falls back to the English text.
    EXPECT_EQ(RuleEngineShellPageState::tips(0, "fr").first(), "Drag the left index to reorder rules. Lower index runs first.");
    EXPECT_EQ(RuleEngineShellPageState::tips(5, "en").size(), 4);
}

TEST(RuleEngineShellPageStateTest, PopupLiesUnderTheButtonAndEndsEightBeforeTheRightEdge) {
    EXPECT_EQ(RuleEngineShellPageState::menuPosition(100, 40, 1200), QPointF(100, 44));
    EXPECT_EQ(RuleEngineShellPageState::menuPosition(1000, 40, 1200), QPointF(1000, 44));
    // The numbers fit a popup 200 wide: at 1000 it ends exactly at 1200 and stays, at 1001 it
    // would end at 1201, so x becomes 1200 - 200 - 8 = 992. The y is the given 40 plus 4.
    EXPECT_EQ(RuleEngineShellPageState::menuPosition(1001, 40, 1200), QPointF(992, 44));
}

TEST(RuleEngineShellPageStateTest, EntriesCloseTheMenuThenOpenTheirEditor) {
    RuleEngineShellPageState state;
    QSignalSpy pick(&state, &RuleEngineShellPageState::pickCommonDirRequested);
    QSignalSpy reserved(&state, &RuleEngineShellPageState::reservedEntryChosen);
    state.openMenu();
    state.chooseEntry("directCreate");
    EXPECT_FALSE(state.isMenuOpen());
    EXPECT_TRUE(state.ruleWizardOpen());
    EXPECT_TRUE(state.ruleWizardUuid().isEmpty());

    // The wizard is reopened while still open, and the new arguments replace the old ones. Closing
    // must drop the copy mark, or the next plain edit would count as a copy.
    state.openRuleWizard("r1", 0, true);
    EXPECT_TRUE(state.ruleWizardIsCopy());
    state.closeRuleWizard();
    EXPECT_FALSE(state.ruleWizardIsCopy());
    EXPECT_FALSE(state.ruleWizardOpen());
    state.openRuleWizard("r1", 2, false);
    EXPECT_EQ(state.ruleWizardStep(), 2);
    EXPECT_FALSE(state.ruleWizardIsCopy());

    state.setCurrentTab(1);
    state.chooseEntry("directCreate");
    EXPECT_TRUE(state.conditionWizardOpen());
    // On this tab the entry only emits a request for a folder. The condition wizard opened from
    // tab 1 stays open, as changing tabs closes no wizard.
    state.setCurrentTab(3);
    state.chooseEntry("directCreate");
    EXPECT_EQ(pick.size(), 1);
    EXPECT_TRUE(state.conditionWizardOpen());
    QSignalSpy notices(&state, &RuleEngineShellPageState::notice);
    state.setLanguage("en");
    state.chooseEntry("uploadAll");
    ASSERT_EQ(notices.size(), 1) << "nobody signed in: only the warning";
    EXPECT_EQ(notices.at(0), (QVariantList{"warning", "Upload Failed", "Please login first", QString()}));
    state.setCurrentTab(4);
    state.chooseEntry("directCreate");
    ASSERT_EQ(reserved.size(), 1);
    EXPECT_EQ(reserved.at(0), (QVariantList{4, "directCreate"}));
    EXPECT_EQ(RuleEngineShellPageState::overlayOrder().size(), 11);
}

// "Create New" on the protection tab raises the page's flag; the protection list opens the wizard
// of a new rule only once the frame under way was drawn, then the flag is cleared.
TEST(RuleEngineShellPageStateTest, ProtectionCreateGoesThroughTheFlagAndTheListAFrameLater) {
    RuleEngineShellPageState page;
    WatchdogViewState list;
    QObject::connect(&page, &RuleEngineShellPageState::protectionAddRequestChanged,
                     [&] { list.setAddRequested(page.protectionAddRequested()); });
    QObject::connect(&list, &WatchdogViewState::addRequestHandled, &page,
                     &RuleEngineShellPageState::clearProtectionAddRequest);
    QSignalSpy reserved(&page, &RuleEngineShellPageState::reservedEntryChosen);
    QSignalSpy opened(&list, &WatchdogViewState::openWizardRequested);

    list.frameDrawn();
    EXPECT_TRUE(opened.isEmpty()) << "no request, no wizard";
    page.setCurrentTab(5);
    page.openMenu();
    page.chooseEntry("directCreate");
    EXPECT_FALSE(page.isMenuOpen());
    EXPECT_TRUE(page.protectionAddRequested());
    // The flag reached the list through the first connection during chooseEntry, and the list
    // holds it until frameDrawn.
    EXPECT_TRUE(list.isWaitingForFrame());
    EXPECT_TRUE(opened.isEmpty()) << "nothing before the frame";
    EXPECT_TRUE(reserved.isEmpty());

    list.frameDrawn();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0), (QVariantList{QString(), false})) << "the wizard of a new rule";
    // Handling the request sends addRequestHandled back to the page. Without that the flag would
    // stay up, and a second choice would bring no change for the list to hear.
    EXPECT_FALSE(page.protectionAddRequested());
    EXPECT_FALSE(list.isWaitingForFrame());
    list.frameDrawn();
    EXPECT_EQ(opened.size(), 1) << "answered once";

    page.chooseEntry("directCreate");
    list.frameDrawn();
    EXPECT_EQ(opened.size(), 2) << "the flag rises again on the next choice";
}
