/*
 * Checks that typed settings survive the way to the file and back, and how absent, mistyped and
 * unwritable values behave. Values are written through one SettingsStore and read through a second
 * one on the same file, so the result shows what was saved and not what the first object
 * remembers. The getters answer with an optional, which keeps a stored false or an empty list
 * apart from a missing key. The first test uses the default file in the data folder, the others a
 * path in a temporary folder.
 */
#include "data/services/settings_store.h"
#include "data/services/settings_store_error.h"
#include "platform/data_folder.h"
#include "support/test_environment.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

TEST(SettingsStore, KeepsEachTypeInSettingsIniOfTheDataFolder) {
    SettingsStore store;
    // Comma, quotes and the equals sign can have a meaning in an ini file, so they have to be
    // escaped to come back unchanged.
    store.setString("temp_storage_task_name", "任务, \"a\" = b");
    store.setBool("auto_start_onboarded", true);
    store.setInt("pane_width", -320);
    store.setStringList("read_announcement_ids", {"a,b", "", "c"});
    store.setStringList("crash_reported_titles", {"one"});
    store.setStringList("temp_storage_custom_paths", {});

    EXPECT_EQ(SettingsStore::defaultFilePath(), platform::appDataFolder() + "/settings.ini");
    EXPECT_TRUE(QFile::exists(SettingsStore::defaultFilePath()));

    const SettingsStore reread;
    EXPECT_EQ(reread.getString("temp_storage_task_name"), "任务, \"a\" = b");
    EXPECT_EQ(reread.getBool("auto_start_onboarded"), true);
    EXPECT_EQ(reread.getInt("pane_width"), -320);
    EXPECT_EQ(reread.getStringList("read_announcement_ids"), (QStringList{"a,b", "", "c"}));
    EXPECT_EQ(reread.getStringList("crash_reported_titles"), (QStringList{"one"}));
    // An empty list was stored and comes back as a list, whereas the key read next was never
    // written and gives no value.
    EXPECT_EQ(reread.getStringList("temp_storage_custom_paths"), QStringList());
    EXPECT_FALSE(reread.getStringList("dismissed_version").has_value());
}

TEST(SettingsStore, AValueOfAnotherTypeReadsAsAbsent) {
    const test::TempFolder folder;
    SettingsStore store(folder.file("settings.ini"));
    store.setString("theme_mode", "dark");
    store.setBool("flag", false);
    EXPECT_FALSE(store.getBool("theme_mode").has_value());
    EXPECT_FALSE(store.getInt("theme_mode").has_value());
    // A stored false is a value: the optional is filled and holds false.
    EXPECT_EQ(store.getBool("flag"), false);
    EXPECT_FALSE(store.getString("missing").has_value());

    store.remove("theme_mode");
    EXPECT_FALSE(store.contains("theme_mode"));
    EXPECT_FALSE(SettingsStore(folder.file("settings.ini")).getString("theme_mode").has_value());
}

TEST(SettingsStore, AFileThatCannotBeWrittenRaises) {
    const test::TempFolder folder;
    // A plain file stands where the settings path needs a folder, so settings.ini cannot be
    // created beneath it.
    const QString blocker = folder.write("not-a-folder", "x");
    SettingsStore store(blocker + "/settings.ini");
    EXPECT_THROW(store.setString("theme_mode", "dark"), SettingsStoreError);
}

} // namespace
