// The temporary storage page's rules that need no signed-in user: sizes, figures, the hotkey
// recorder and its text, the caption's folder name, the working copy and the refused starts.
#include "presentation/temp_storage_page/hotkey_text.h"
#include "presentation/temp_storage_page/storage_folder_stats.h"
#include "presentation/temp_storage_page/temp_storage_page_model.h"

#include "platform/shell_folders.h"
#include "support/await_task.h"
#include "support/host_process.h"
#include "support/process_services.h"
#include "support/test_environment.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

// Tests the page's helpers for size texts, folder figures and key recording, and then the page
// model against the real service. The model holds a working copy: restoreFromService and visit
// fill it from the service, while toggles, added or removed folders and sync write it back. That
// write finishes later, so the cases wait for the service to change before they check it. The
// model cases share one service, so those that depend on a known configuration save it first.
TEST(TempStorageSizes, EachRangeHasItsUnitAndOneDecimal) {
    // The unit is chosen from the raw byte count, before rounding. That is why 1048575 bytes,
    // 1023.999 KB, read "1024.0 KB", and one byte more reads "1.0 MB".
    const std::vector<std::pair<qint64, QString>> cases = {
        {0, "0 B"},          {1023, "1023 B"},         {1024, "1.0 KB"},         {1536, "1.5 KB"},
        {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {1073741823, "1024.0 MB"}, {1073741824, "1.0 GB"},
        {5368709120, "5.0 GB"},
    };
    for (const auto &[bytes, text] : cases) {
        EXPECT_EQ(formatFileSize(bytes), text) << bytes;
    }
}

TEST(TempStorageFigures, OnlyTheFilesDirectlyInsideCount) {
    test::TempFolder folder;
    folder.write("a.txt", QByteArray(100, 'a'));
    folder.write("b.txt", QByteArray(2000, 'b'));
    folder.write(".hidden", QByteArray(10, 'c'));
    folder.write("sub/inner.txt", QByteArray(5000, 'd'));
    const StorageFolderStats stats = StorageFolderStats::of(folder.path());
    // The hidden file counts and the one in the subfolder doesn't: 100 + 2000 + 10 = 2110 bytes in
    // three files.
    EXPECT_EQ(stats.fileCount, 3);
    EXPECT_EQ(stats.totalSize, 2110);
    // A missing folder and a null path give zero figures instead of an error.
    EXPECT_EQ(StorageFolderStats::of(folder.file("missing")).fileCount, 0);
    EXPECT_EQ(StorageFolderStats::of(QString()).totalSize, 0);
}

TEST(TempStorageRecorder, AKeyWithAModifierIsTakenWithItsPhysicalKeyAndStoredModifierOrder) {
    // An X keycode is the Linux key code plus 8, so K, 37 there, arrives as 45.
    constexpr quint32 kXKeycodeOfK = 37 + 8;
    EXPECT_FALSE(recordedHotkey(Qt::Key_K, kXKeycodeOfK, Qt::NoModifier));
    // Here 37 is itself an X keycode, that of the left Ctrl key. A modifier pressed alone is no
    // hotkey.
    EXPECT_FALSE(recordedHotkey(Qt::Key_Control, 37, Qt::ControlModifier));
    const auto ctrlK = recordedHotkey(Qt::Key_K, kXKeycodeOfK, Qt::ControlModifier);
    ASSERT_TRUE(ctrlK);
    // The keyboard page 7 of the USB HID usages in the upper half, and usage 0x0e, the K key, in
    // the lower.
    EXPECT_EQ(ctrlK->usageCode, 0x07000e);
    EXPECT_EQ(hotkeyText(*ctrlK), "Ctrl + K");
    // A layout that puts another letter on that key still records the physical key.
    const auto physical = recordedHotkey(Qt::Key_Z, kXKeycodeOfK, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(physical);
    // The order is fixed and doesn't follow the flags: Ctrl | Alt still reads "Alt + Ctrl".
    EXPECT_EQ(hotkeyText(*physical), "Alt + Ctrl + K");
    // A keycode of 0 names no physical key, so the key is taken from the Qt key instead.
    const auto offscreen = recordedHotkey(Qt::Key_F5, 0, Qt::MetaModifier | Qt::ShiftModifier);
    ASSERT_TRUE(offscreen);
    EXPECT_EQ(offscreen->modifiers, (QStringList{"meta", "shift"}));
    EXPECT_EQ(hotkeyText(*offscreen), "Win + Shift + F5");
    TempStorageHotKey stored;
    // With no usage code the text comes from keyId, here a character code. A modifier without a
    // label of its own, such as capsLock, is shown as stored.
    stored.keyId = '7';
    stored.modifiers = {"capsLock", "control"};
    EXPECT_EQ(hotkeyText(stored), "capsLock + Ctrl + 7");
}

class TempStoragePageModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::processServices();
        QDir().mkpath(platform::desktopFolder());
        test::awaitTask(TempStorageService::instance().init());
    }

    TempStoragePageModel page;
};

TEST_F(TempStoragePageModelTest, TheCaptionNamesTheFolderAStartMakes) {
    const QString today = TempStorageService::_defaultTaskName();
    EXPECT_EQ(TempStoragePageModel::folderNameFor("Temp Storage", "  "), "Temp Storage_" + today);
    EXPECT_EQ(TempStoragePageModel::folderNameFor("临时收纳", " Trip "), "临时收纳_Trip");
    // Compared with the service's own function, so that the caption can't drift from the folder a
    // start makes.
    EXPECT_EQ(TempStoragePageModel::folderNameFor("Temp Storage", "a/b"),
              TempStorageService::storageFolderName("Temp Storage", "a/b"));
    EXPECT_EQ(TempStoragePageModel::placeholder(), "临时收纳_" + today);
}

TEST_F(TempStoragePageModelTest, TheWorkingCopySyncsOnTogglesAddsAndRemovesButNotOnTyping) {
    TempStorageService &service = TempStorageService::instance();
    // The default name saved as not custom must reach the page as an empty field.
    test::awaitTask(service.saveConfig({}, true, true, false, TempStorageService::_defaultTaskName()));
    test::awaitTask(page.restoreFromService());
    EXPECT_EQ(page.taskName(), "");
    page.setTaskName("Trip");
    EXPECT_EQ(service.taskName(), TempStorageService::_defaultTaskName());
    EXPECT_TRUE(page.addFolder("/data/one"));
    // A folder already in the list is refused.
    EXPECT_FALSE(page.addFolder("/data/one"));
    EXPECT_TRUE(page.addFolder(platform::desktopFolder()));
    EXPECT_TRUE(test::waitUntil([&] { return service.customPaths().size() == 2; }));
    // The added folders synced the whole working copy, so the name typed before them went along.
    EXPECT_EQ(service.taskName(), "Trip");
    EXPECT_TRUE(service.isCustomName());
    page.setFromDownloads(false);
    EXPECT_TRUE(test::waitUntil([&] { return !service.fromDownloads(); }));
    // The desktop and two custom folders; the downloads were just switched off. The desktop path
    // counts twice, once by its flag and once as a custom folder.
    EXPECT_EQ(page.watchDirCount(), 3);
    const QVariantList scope = page.watchScope();
    ASSERT_EQ(scope.size(), 3);
    EXPECT_EQ(scope[0].toMap()["labelKey"], "desktop");
    EXPECT_EQ(scope[1].toMap()["label"], "one");
    EXPECT_EQ(scope[1].toMap()["tooltip"], "/data/one");
    // The index counts the custom folders only, so 0 is /data/one, although entry 0 of the scope
    // is the desktop.
    page.removeFolder(0);
    EXPECT_TRUE(test::waitUntil([&] { return service.customPaths() == QStringList{platform::desktopFolder()}; }));

    // Typing the default name is the same as having no custom name, so a reopened page shows an
    // empty field. Typing doesn't sync, hence the explicit call.
    page.setTaskName(TempStorageService::_defaultTaskName());
    page.sync();
    EXPECT_TRUE(test::waitUntil([&] { return !service.isCustomName(); }));
    TempStoragePageModel reopened;
    test::awaitTask(reopened.restoreFromService());
    EXPECT_EQ(reopened.taskName(), "");
    EXPECT_EQ(reopened.customPaths(), QStringList{platform::desktopFolder()});
}

TEST_F(TempStoragePageModelTest, AReturnVisitShowsTheSyncedNameAndDropsOneOnlyTyped) {
    TempStorageService &service = TempStorageService::instance();
    test::awaitTask(service.saveConfig({}, true, true, true, QStringLiteral("Synced")));
    test::awaitTask(page.visit());
    EXPECT_EQ(page.taskName(), "Synced");
    page.setTaskName("Typed only");
    test::awaitTask(page.visit());
    EXPECT_EQ(page.taskName(), "Synced");
    EXPECT_EQ(service.taskName(), "Synced");
}

TEST_F(TempStoragePageModelTest, ARefusedStartNamesItsReasonAndKeepsTheConfigurationView) {
    RuleViewModel rules;
    page.setProperty("ruleViewModel", QVariant::fromValue<QObject *>(&rules));
    page.setFromDesktop(false);
    page.setFromDownloads(false);
    EXPECT_EQ(test::awaitTask(page.startTask("临时收纳")), "wizDisabledNoDir");
    // Signed out, the rule is refused for another reason.
    page.setFromDesktop(true);
    EXPECT_EQ(test::awaitTask(page.startTask("临时收纳")), "activeTaskExists");
    EXPECT_FALSE(page.showsActive());
}

} // namespace
