/*
 * Tests how ThemeManager moves settings between memory and an ini file. Values put in the file
 * beforehand are read by init(); setters then change the manager's fields, emit changed and start
 * writes that reach the file on sync() or the next turn of the event loop. Hence the usual order
 * is to seed the file, load, attach the spy, call setters, sync and only then look at the file.
 */
#include "data/services/settings_store.h"
#include "presentation/theme/theme_manager.h"
#include "support/await_task.h"
#include "support/test_environment.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace {

// A manager over a settings file of its own, with what the file held before init().
class ThemeManagerTest : public ::testing::Test {
protected:
    QString file() const { return folder.file("settings.ini"); }
    SettingsStore stored() const { return SettingsStore(file()); }
    void load() { awaitTask(manager.init(std::make_unique<SettingsStore>(file()))); }

    // Declared before the manager, so it is destroyed after it and the folder of the settings file
    // outlasts the manager's store.
    TempFolder folder;
    ThemeManager manager;
};

const QStringList kDefaultWidths = {"time:90.0", "rule:130.0", "file:140.0", "change:0.0", "action:80.0", "manage:70.0"};

TEST_F(ThemeManagerTest, AnEmptyStoreGivesTheDefaultsAndStoresTheColumnLayout) {
    // Connected before loading, to count the notice of init() itself: one for the whole load, not
    // one per value.
    QSignalSpy notified(&manager, &ThemeManager::changed);
    load();
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(manager.themeMode(), ThemeMode::system);
    EXPECT_EQ(manager.paneWidth(), 180.0);
    EXPECT_EQ(manager.selectedIndex(), 6);
    EXPECT_EQ(manager.logPageSize(), 50);
    EXPECT_EQ(manager.paneDisplayMode(), PaneDisplayMode::expanded);
    EXPECT_FALSE(manager.locale().has_value());
    EXPECT_EQ(manager.logColumnWidths(), defaultColumnWidths());
    manager.sync();
    EXPECT_EQ(stored().getInt("log_column_layout_version"), 3);
    EXPECT_EQ(stored().getStringList("log_column_widths"), kDefaultWidths);
}

TEST_F(ThemeManagerTest, StoredTextsAreReadByTheirExactForms) {
    // The match is on the full text and case: dark lacks the ThemeMode. prefix and ThemeMode.Light
    // has a wrong capital, so both fall back to system; bogus and Top fall back to expanded.
    const struct {
        QString themeMode;
        ThemeMode expectedTheme;
        QString paneMode;
        PaneDisplayMode expectedPane;
    } cases[] = {
        {"dark", ThemeMode::system, "bogus", PaneDisplayMode::expanded},
        {"ThemeMode.dark", ThemeMode::dark, "auto", PaneDisplayMode::automatic},
        {"ThemeMode.light", ThemeMode::light, "minimal", PaneDisplayMode::minimal},
        {"ThemeMode.Light", ThemeMode::system, "Top", PaneDisplayMode::expanded},
    };
    for (const auto &c : cases) {
        ThemeManager reader;
        SettingsStore(file()).setString("theme_mode", c.themeMode);
        SettingsStore(file()).setString("pane_display_mode", c.paneMode);
        awaitTask(reader.init(std::make_unique<SettingsStore>(file())));
        EXPECT_EQ(reader.themeMode(), c.expectedTheme) << c.themeMode.toStdString();
        EXPECT_EQ(reader.paneDisplayMode(), c.expectedPane) << c.paneMode.toStdString();
    }
}

TEST_F(ThemeManagerTest, StoredValuesAreTakenUnchecked) {
    // The pane width is kept as text, the other two as integers. None is clamped or checked
    // against a list of choices.
    stored().setString("pane_width", "999.5");
    stored().setInt("selected_index", 42);
    stored().setInt("log_page_size", 7);
    load();
    EXPECT_EQ(manager.paneWidth(), 999.5);
    EXPECT_EQ(manager.selectedIndex(), 42);
    EXPECT_EQ(manager.logPageSize(), 7);
}

TEST_F(ThemeManagerTest, ColumnWidthsOfTheCurrentLayoutKeepWhatReadsAndSkipTheRest) {
    stored().setInt("log_column_layout_version", 3);
    // time:abc has no readable number and gives 100, not the column's default 90. rule has no
    // colon and keeps its default 130; x:1:2 has one colon too many and adds no column. file takes
    // 200 and the unknown extra goes to the end, so there are six defaults plus one, 7.
    stored().setStringList("log_column_widths", {"time:abc", "rule", "x:1:2", "file:200", "extra:12.5"});
    load();
    EXPECT_EQ(manager.logColumnWidth("time"), 100.0);
    EXPECT_EQ(manager.logColumnWidth("file"), 200.0);
    EXPECT_EQ(manager.logColumnWidth("rule"), 130.0);
    EXPECT_EQ(manager.logColumnWidth("manage"), 70.0);
    EXPECT_EQ(manager.logColumnWidths().last(), qMakePair(QString("extra"), 12.5));
    EXPECT_EQ(manager.logColumnWidths().size(), 7);
}

TEST_F(ThemeManagerTest, ColumnWidthsOfAnOlderLayoutAreReplacedByTheDefaults) {
    stored().setInt("log_column_layout_version", 2);
    // This entry would be read under version 3; under 2 the whole list is dropped, and time is 90
    // again.
    stored().setStringList("log_column_widths", {"time:300"});
    load();
    EXPECT_EQ(manager.logColumnWidth("time"), 90.0);
    manager.sync();
    EXPECT_EQ(stored().getInt("log_column_layout_version"), 3);
    EXPECT_EQ(stored().getStringList("log_column_widths"), kDefaultWidths);
}

TEST_F(ThemeManagerTest, TheLanguageIsSplitAtUnderscores) {
    // The first part is the language and the second the country, which is empty if absent; in
    // zh_CN_x the third part is dropped.
    const struct {
        QString text;
        AppLocale expected;
    } cases[] = {{"en", {"en", ""}}, {"zh_CN_x", {"zh", "CN"}}, {"en_US", {"en", "US"}}};
    for (const auto &c : cases) {
        ThemeManager reader;
        SettingsStore(file()).setString("app_locale", c.text);
        awaitTask(reader.init(std::make_unique<SettingsStore>(file())));
        ASSERT_TRUE(reader.locale().has_value()) << c.text.toStdString();
        EXPECT_EQ(*reader.locale(), c.expected) << c.text.toStdString();
    }
}

TEST_F(ThemeManagerTest, ASetterNotifiesOnlyOnChangeAndWritesTheStoredForm) {
    load();
    QSignalSpy notified(&manager, &ThemeManager::changed);
    manager.setThemeMode(ThemeMode::dark);
    manager.setThemeMode(ThemeMode::dark);
    manager.setPaneDisplayMode(PaneDisplayMode::automatic);
    manager.setPaneWidth(200);
    manager.setSelectedIndex(3);
    manager.setLogPageSize(100);
    manager.setLocale(AppLocale{"en", "US"});
    // Seven calls but six notices: the second dark changes nothing, while each other value differs
    // from its default, such as 200 from 180.
    EXPECT_EQ(notified.count(), 6);
    manager.sync();
    EXPECT_EQ(stored().getString("theme_mode"), "ThemeMode.dark");
    EXPECT_EQ(stored().getString("pane_display_mode"), "auto");
    EXPECT_EQ(stored().getString("pane_width"), "200");
    EXPECT_EQ(stored().getInt("selected_index"), 3);
    EXPECT_EQ(stored().getInt("log_page_size"), 100);
    EXPECT_EQ(stored().getString("app_locale"), "en_US");

    ThemeManager next;
    awaitTask(next.init(std::make_unique<SettingsStore>(file())));
    EXPECT_EQ(next.themeMode(), ThemeMode::dark);
    EXPECT_EQ(next.paneWidth(), 200.0);
    EXPECT_EQ(next.paneDisplayMode(), PaneDisplayMode::automatic);
}

TEST_F(ThemeManagerTest, NoLanguageRemovesTheKeySoTheNextStartFollowsTheSystem) {
    stored().setString("app_locale", "en_US");
    load();
    manager.setLocale(std::nullopt);
    manager.sync();
    EXPECT_FALSE(stored().contains("app_locale"));
}

TEST_F(ThemeManagerTest, AColumnWidthUpdateAlwaysWritesTheWholeListAndNotifies) {
    load();
    QSignalSpy notified(&manager, &ThemeManager::changed);
    // 90 is already the width of time, yet this call notifies too, unlike the setters that compare
    // first.
    manager.updateLogColumnWidth("time", 90);
    manager.updateLogColumnWidth("extra", 33.25);
    EXPECT_EQ(notified.count(), 2);
    manager.sync();
    QStringList expected = kDefaultWidths;
    expected.append("extra:33.25");
    EXPECT_EQ(stored().getStringList("log_column_widths"), expected);
}

TEST_F(ThemeManagerTest, TheReplyFlagIsNeverStoredAndNotifiesOnlyOnChange) {
    load();
    QSignalSpy notified(&manager, &ThemeManager::changed);
    manager.setFeedbackHasReply(true);
    manager.setFeedbackHasReply(true);
    manager.setFeedbackHasReply(false);
    EXPECT_EQ(notified.count(), 2);
    manager.sync();
    EXPECT_FALSE(stored().contains("feedbackHasReply"));
}

TEST_F(ThemeManagerTest, BeforeInitChangesStayInMemory) {
    // Without load() there is no store, so sync() has nowhere to write and the value lives only in
    // the manager.
    manager.setThemeMode(ThemeMode::light);
    manager.sync();
    EXPECT_FALSE(stored().contains("theme_mode"));
    EXPECT_EQ(manager.themeMode(), ThemeMode::light);
}

TEST_F(ThemeManagerTest, WritesAreStartedNotAwaitedAndReachTheFileOnTheNextTurnOfTheLoop) {
    load();
    // Gets the column layout that init() stores out of the way, so the checks below concern just
    // the new write.
    manager.sync();
    manager.setSelectedIndex(2);
    EXPECT_FALSE(stored().contains("selected_index"));
    QCoreApplication::processEvents();
    EXPECT_EQ(stored().getInt("selected_index"), 2);
}

TEST(ColumnWidthStoredForm, IsTheShortestDecimalWithAPointZeroForWholeNumbers) {
    EXPECT_EQ(columnWidthStoredForm("time", 90), "time:90.0");
    EXPECT_EQ(columnWidthStoredForm("file", 12.5), "file:12.5");
    EXPECT_EQ(columnWidthStoredForm("rule", 0.1), "rule:0.1");
    // 0.1 has no exact binary form, but the shortest decimal that identifies the double reads back
    // to the same one, so exact equality holds.
    EXPECT_EQ(columnWidthFromStoredForm("rule:0.1")->second, 0.1);
}

} // namespace
