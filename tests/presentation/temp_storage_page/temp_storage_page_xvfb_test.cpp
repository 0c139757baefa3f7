// The temporary storage page on a real X display, signed in through the stand-in of the cloud:
// typing, starting, the figures, the recorder, the end dialog and the trash, and a task started
// elsewhere (as the hotkey does) while the page is shown.
#include "presentation/root_objects.h"
#include "presentation/support/page_roots.h"
#include "presentation/support/surface_host.h"
#include "presentation/support/interface_test_environment.h"
#include "presentation/temp_storage/temp_storage_service.h"
#include "presentation/temp_storage_page/temp_storage_page_model.h"
#include "presentation/view_models/rule_view_model.h"
#include "presentation/view_models/user_view_model.h"

#include "platform/shell_folders.h"
#include "platform/trash.h"
#include "support/await_task.h"
#include "support/host_process.h"
#include "support/local_cloud_sign_in.h"
#include "support/process_services.h"
#include "support/test_environment.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

// Runs the storage page in a real window: clicks and key presses go in through the surface host
// and QTest, and results are read from item texts, the page model's properties, the service and
// the disk. SetUp signs in, saves a configuration with one watched folder and loads the page. The
// single test then runs four scenarios in order over that session, so each has to leave the
// service idle and the configuration view showing. Most effects arrive through the event loop, so
// checks after an action poll with waitUntil.
void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

class TempStoragePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pages' own stand-in of the cloud: their view models keep the API client they were
        // made with, so it must not be replaced under them.
        test::exposePageRoots();
        QDir().mkpath(platform::desktopFolder());
        QDir().mkpath(platform::downloadsFolder());
        test::awaitTask(service().init());
        // With both flags off, the temporary folder is the only source; the single scope chip and
        // the figure "1" rely on that.
        test::awaitTask(service().saveConfig({watched.path()}, false, false, false, QString()));
        UserViewModel *user = roots().userViewModel();
        // The view model may still be loading from its creation, so the sign-in waits until that
        // has settled.
        ASSERT_TRUE(test::waitUntil([&] { return !user->isLoading(); }));
        const QString code = test::signInCode(test::pageCloud(), QStringLiteral("page"));
        ASSERT_TRUE(test::awaitTask(user->loginWithWechatCode(code)));
        test::awaitTask(roots().ruleViewModel()->loadRules());
        host = std::make_unique<test::SurfaceHost>(QSize(1100, 900));
        ASSERT_TRUE(host->load(QUrl::fromLocalFile(test::sourcePath("tests/presentation/surfaces/TempStorageGallery.qml"))));
        // The model is held as a plain QObject, so the scenarios reach it the way QML does, by
        // property and method name.
        page = host->find("tempStoragePage")->property("pageModel").value<QObject *>();
        ASSERT_TRUE(page);
        // The page fills its working copy asynchronously. A start clicked before the watched
        // folder has arrived would run on an incomplete configuration.
        ASSERT_TRUE(test::waitUntil([&] { return page->property("customPaths").toStringList() == QStringList{watched.path()}; }));
    }

    void TearDown() override {
        // A scenario that broke off may leave its task running. The stop comes before the logout
        // because it takes the signed-in user's view models.
        if (service().isActive()) {
            test::awaitTask(service().toggleStorage(roots().ruleViewModel(), roots().userViewModel()));
        }
        host.reset();
        test::awaitTask(roots().userViewModel()->logout());
    }

    static TempStorageService &service() { return TempStorageService::instance(); }
    static RootObjects &roots() { return test::exposePageRoots(); }

    QQuickItem *item(const QString &name) const { return host->find(name); }

    // ASSERT macros return from the function they stand in, so helpers that use them have to
    // return void.
    void click(const QString &name) { ASSERT_TRUE(host->click(name)) << name.toStdString(); }

    QString text(const QString &name) const {
        QQuickItem *found = item(name);
        // An item that doesn't exist yet reads as an empty text, so waitUntil can go on polling
        // until it appears.
        return found ? found->property("text").toString() : QString();
    }

    void startFromThePage() {
        click("tempStart");
        ASSERT_TRUE(test::waitUntil([&] { return page->property("showsActive").toBool(); }));
        ASSERT_TRUE(service().isActive());
        waitForView("tempActiveView");
    }

    // The views cross-fade; a click waits for the shown one to stand alone.
    void waitForView(const QString &name) {
        ASSERT_TRUE(test::waitUntil([&] {
            return item(name)->opacity() == 1.0 && !item(name == "tempActiveView" ? "tempConfigView" : "tempActiveView")->isVisible();
        }));
    }

    void endFromThePage(bool trashFolder) {
        click("tempEnd");
        // The dialog's items exist only while it is open, so finding the box means that the dialog
        // is there.
        ASSERT_TRUE(test::waitUntil([&] { return item("tempEndDeleteBox") != nullptr; }));
        if (trashFolder) {
            click("tempEndDeleteBox");
            // The tick reaches the model at once, before the dialog is confirmed.
            ASSERT_TRUE(page->property("deleteFolder").toBool());
        }
        click("confirmDialogConfirm");
        // The next dialog's items must not be mistaken for this one's.
        ASSERT_TRUE(test::waitUntil([&] { return item("confirmDialog") == nullptr; }));
        // The service and the page are both awaited, as the page follows the service with a delay.
        ASSERT_TRUE(test::waitUntil([&] { return !service().isActive() && !page->property("showsActive").toBool(); }));
        waitForView("tempConfigView");
    }

    // Plain methods and not tests of their own, so that they run within one SetUp and one sign-in.
    void TheCaptionFollowsTypingAndAStartSwitchesToTheActiveView();
    void EndingTickedTrashesTheFolderAfterTheTaskEndedAndUntickedKeepsIt();
    void TheRecorderTakesOnlyAKeyWithAModifier();
    void ATaskStartedElsewhereWhileThePageIsShownSwitchesItsView();

    test::TempFolder watched;
    std::unique_ptr<test::SurfaceHost> host;
    QObject *page = nullptr;
};

void TempStoragePageTest::TheCaptionFollowsTypingAndAStartSwitchesToTheActiveView() {
    // Key events go to the item with active focus, so typing has to wait until the field holds it.
    item("tempTaskName")->forceActiveFocus();
    ASSERT_TRUE(test::waitUntil([&] { return item("tempTaskName")->hasActiveFocus(); }));
    // A std::string is used because a loop over the bare literal would also send its closing NUL
    // character.
    for (const char character : std::string("Trip")) {
        QTest::keyClick(&host->view(), character);
    }
    EXPECT_TRUE(test::waitUntil([&] { return text("tempCaption").endsWith("临时收纳_Trip"); }))
        << text("tempCaption").toStdString();
    // Typing changes the caption only; the service gets the name with the start below.
    EXPECT_NE(service().taskName(), "Trip");
    startFromThePage();
    EXPECT_EQ(QFileInfo(service().activeFolderPath().value()).fileName(), "临时收纳_Trip");
    EXPECT_EQ(text("tempLocation"), *service().activeFolderPath());
    EXPECT_EQ(text("tempScopeChipText_0"), QFileInfo(watched.path()).fileName());
    EXPECT_EQ(text("tempDirsFigure"), "1");

    const QDir folder(*service().activeFolderPath());
    for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
        // Three files of 512 bytes make 1536 bytes, shown as "1.5 KB". The file in the subfolder
        // must change neither the count nor the size.
        writeFile(folder.filePath(name), QByteArray(512, 'x'));
    }
    QDir().mkpath(folder.filePath("sub"));
    writeFile(folder.filePath("sub/d.txt"), "d");
    // Asks for the figures now, since the files were written behind the page's back.
    QMetaObject::invokeMethod(page, "refreshFigures");
    EXPECT_TRUE(test::waitUntil([&] { return text("tempFilesFigure") == "3"; }, 5000))
        << text("tempFilesFigure").toStdString() << " " << page->property("fileCount").toLongLong() << " "
        << page->property("activeFolderPath").toString().toStdString();
    EXPECT_EQ(text("tempSizeFigure"), "1.5 KB");

    click("tempEnd");
    ASSERT_TRUE(test::waitUntil([&] { return item("tempEndCount") != nullptr; }, 5000))
        << host->warnings().join("\n").toStdString();
    EXPECT_EQ(text("tempEndCount"), "收纳文件夹中共有 3 个文件");
    EXPECT_EQ(item("confirmDialogTitleIcon")->property("color").value<QColor>(), TempStoragePageModel::warningColor());
    QQuickItem *confirm = item("confirmDialogConfirm");
    EXPECT_EQ(confirm->property("text").toString(), "结束任务");
    EXPECT_FALSE(confirm->property("danger").toBool());
    // Ticking changes only the button's label and its danger look, and unticking brings both back.
    // Nothing ends before the button is clicked.
    click("tempEndDeleteBox");
    EXPECT_EQ(confirm->property("text").toString(), "结束并移至回收站");
    EXPECT_TRUE(confirm->property("danger").toBool());
    click("tempEndDeleteBox");
    EXPECT_EQ(confirm->property("text").toString(), "结束任务");
    click("confirmDialogCancel");
    ASSERT_TRUE(test::waitUntil([&] { return item("confirmDialog") == nullptr; }));
    // Cancelling must leave the task running; it is ended for real on the next line.
    EXPECT_TRUE(service().isActive());
    endFromThePage(false);
}

void TempStoragePageTest::EndingTickedTrashesTheFolderAfterTheTaskEndedAndUntickedKeepsIt() {
    // The name "Trip" is still configured from the first scenario, so both starts here use the
    // same folder.
    startFromThePage();
    const QString kept = *service().activeFolderPath();
    writeFile(QDir(kept).filePath("note.txt"), "n");
    endFromThePage(false);
    EXPECT_TRUE(QFileInfo::exists(QDir(kept).filePath("note.txt")));

    startFromThePage();
    const QString trashed = *service().activeFolderPath();
    // The trash keeps whole seconds.
    const QDateTime beforeTheEnd = QDateTime::currentDateTime().addSecs(-1);
    endFromThePage(true);
    // The folder goes to the trash after the task has ended, so its disappearance needs a wait of
    // its own.
    EXPECT_TRUE(test::waitUntil([&] { return !QFileInfo::exists(trashed); }));
    // The bound set before the end shuts out older trashings of this path. With whole seconds, a
    // folder trashed at 5.7 s is kept as 5 s, which is before a moment of 5.3 s but after the
    // bound of 4.3 s.
    const std::optional<QString> inTrash = platform::Trash::latestTrashedFrom(trashed, beforeTheEnd);
    ASSERT_TRUE(inTrash.has_value()) << trashed.toStdString();
    // The note was written during the first task. Finding it here shows that the second start took
    // up the existing folder with its content.
    EXPECT_TRUE(QFileInfo::exists(QDir(*inTrash).filePath("note.txt"))) << inTrash->toStdString();
    // The tick must not carry over to the next dialog, where it would trash a folder unasked.
    EXPECT_TRUE(test::waitUntil([&] { return !page->property("deleteFolder").toBool(); }));
}

void TempStoragePageTest::TheRecorderTakesOnlyAKeyWithAModifier() {
    // Clears any stored hotkey, and the restore below makes the page show it, so that the link
    // begins as "设置".
    test::awaitTask(service().unregisterHotkey());
    QMetaObject::invokeMethod(page, "restore");
    ASSERT_TRUE(test::waitUntil([&] { return text("tempHotkeyText") == "未设置"; }));
    ASSERT_EQ(text("tempHotkeyLink"), "设置");
    click("tempHotkeyLink");
    ASSERT_TRUE(test::waitUntil([&] { return item("tempHotkeyRecorder") && item("tempHotkeyRecorder")->hasActiveFocus(); }));
    // A key without a modifier is ignored and the recorder keeps listening.
    QTest::keyClick(&host->view(), Qt::Key_K);
    EXPECT_TRUE(page->property("isRecording").toBool());
    QTest::keyClick(&host->view(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(test::waitUntil([&] { return text("tempHotkeyText") == "Alt + Ctrl + K"; }));
    EXPECT_FALSE(page->property("isRecording").toBool());
    EXPECT_EQ(text("tempHotkeyLink"), "删除");
    // The page may show the new hotkey before the service holds it, so the two are awaited
    // separately.
    EXPECT_TRUE(test::waitUntil([&] { return service().hotKey().has_value(); }));
    // The same link sets a hotkey when there is none and deletes the present one.
    click("tempHotkeyLink");
    EXPECT_TRUE(test::waitUntil([&] { return text("tempHotkeyText") == "未设置" && !service().hotKey(); }));
}

void TempStoragePageTest::ATaskStartedElsewhereWhileThePageIsShownSwitchesItsView() {
    // Calls the service directly, without a click or a restore, so the page can only learn of the
    // task from the service.
    ASSERT_TRUE(test::awaitTask(service().toggleStorage(roots().ruleViewModel(), roots().userViewModel())));
    EXPECT_TRUE(test::waitUntil([&] { return page->property("showsActive").toBool(); }));
    test::awaitTask(service().toggleStorage(roots().ruleViewModel(), roots().userViewModel()));
    EXPECT_TRUE(test::waitUntil([&] { return !page->property("showsActive").toBool(); }));
}

// One signed-in session for every scenario: the stand-in's client is made once per test.
TEST_F(TempStoragePageTest, ConfigurationStartFiguresEndAndTrashRecorderAndOutsideStarts) {
    {
        // Adds the scenario's name to each failure reported within these braces, as all four run
        // under one test name.
        SCOPED_TRACE("TheCaptionFollowsTypingAndAStartSwitchesToTheActiveView");
        TheCaptionFollowsTypingAndAStartSwitchesToTheActiveView();
    }
    {
        SCOPED_TRACE("EndingTickedTrashesTheFolderAfterTheTaskEndedAndUntickedKeepsIt");
        EndingTickedTrashesTheFolderAfterTheTaskEndedAndUntickedKeepsIt();
    }
    {
        SCOPED_TRACE("TheRecorderTakesOnlyAKeyWithAModifier");
        TheRecorderTakesOnlyAKeyWithAModifier();
    }
    {
        SCOPED_TRACE("ATaskStartedElsewhereWhileThePageIsShownSwitchesItsView");
        ATaskStartedElsewhereWhileThePageIsShownSwitchesItsView();
    }
}

} // namespace
