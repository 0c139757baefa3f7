// The folder picker on Qt's own dialog (no portal theme here): where it opens, a typed folder,
// its buttons in the window's language and its side bar's places shown whole.
#include "presentation/platform/folder_chooser.h"

#include "l10n/app_language.h"
#include "presentation/theme/theme_manager.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <utility>

using namespace quillmarsh;

namespace {

class FolderChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(place.isValid());
        ASSERT_TRUE(QDir(place.path()).mkpath("start/inner"));
        ASSERT_TRUE(QDir(place.path()).mkpath("typed"));
        setLanguage("zh_CN");
    }
    // Language and theme live in the shared ThemeManager, so they are put back here; a test that
    // ends in English or dark would otherwise change the next one.
    void TearDown() override {
        setLanguage("zh_CN");
        ThemeManager::instance().setThemeMode(ThemeMode::system);
    }

    static void setLanguage(const char *locale) {
        ThemeManager::instance().setLocale(AppLocale::parse(QString::fromLatin1(locale)));
        AppLanguage::instance();
    }

    // The dialog belongs to the chooser, which gives null once closed, so the returned pointer
    // must not be used after close().
    QFileDialog *openAt(const QString &startFolder) {
        chooser.open(QStringLiteral("pick"), startFolder);
        return chooser.dialog();
    }

    // Needs a dialog that is not null. The result is null if the box has no such button, so
    // callers check it before clicking.
    static QPushButton *button(QFileDialog *dialog, QDialogButtonBox::StandardButton which) {
        return dialog->findChild<QDialogButtonBox *>()->button(which);
    }

    // Declared before the chooser and so destroyed after it: the folder is deleted only when the
    // dialog that may show it is gone.
    QTemporaryDir place;
    FolderChooser chooser;
};

TEST_F(FolderChooserTest, OpensAtAnExistingWantedFolderElseAtHome) {
    // Only the first two rows name an existing folder, with and without a trailing slash. An empty
    // text, a missing folder and a relative path all lead to the home folder and not to an error.
    const struct {
        QString wanted;
        QString opensAt;
    } cases[] = {
        {place.filePath("start"), place.filePath("start")},
        {place.filePath("start/"), place.filePath("start")},
        {QString(), QDir::homePath()},
        {place.filePath("missing"), QDir::homePath()},
        {QStringLiteral("relative/start"), QDir::homePath()},
    };
    // One chooser serves all rows, so this also checks that it can be opened again after close().
    for (const auto &c : cases) {
        QFileDialog *dialog = openAt(c.wanted);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(c.opensAt).absolutePath()) << c.wanted.toStdString();
        EXPECT_TRUE(dialog->isVisible());
        chooser.close();
    }
}

TEST_F(FolderChooserTest, ATypedExistingFolderIsChosen) {
    // Attached before the dialog opens, so no answer can be missed.
    QSignalSpy chosen(&chooser, &FolderChooser::chosen);
    QFileDialog *dialog = openAt(place.filePath("start"));
    ASSERT_NE(dialog, nullptr);
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    // As a user pastes it.
    field->selectAll();
    // A full path to a folder beside the one shown, so the answer can only come from the typed
    // text and not from where the dialog stands.
    field->insert(place.filePath("typed"));
    QPushButton *open = button(dialog, QDialogButtonBox::Open);
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(open->isEnabled());
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), place.filePath("typed"));
    // The dialog may already be gone or merely hidden at this point; both count as closed.
    EXPECT_TRUE(chooser.dialog() == nullptr || !chooser.dialog()->isVisible());
}

TEST_F(FolderChooserTest, ClosingItAnswersNothing) {
    QSignalSpy chosen(&chooser, &FolderChooser::chosen);
    QSignalSpy dismissed(&chooser, &FolderChooser::dismissed);
    ASSERT_NE(openAt(place.filePath("start")), nullptr);
    // Closing from code is not an answer by the user, so neither signal may fire, and dialog() is
    // null straight away.
    chooser.close();
    EXPECT_EQ(chooser.dialog(), nullptr);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(dismissed.count(), 0);
}

TEST_F(FolderChooserTest, ItsButtonsSpeakTheWindowsLanguage) {
    const struct {
        const char *locale;
        QString open;
        QString cancel;
    } cases[] = {
        {"zh_CN", QStringLiteral("选择"), QStringLiteral("取消")},
        {"en", QStringLiteral("Choose"), QStringLiteral("Cancel")},
    };
    for (const auto &c : cases) {
        // Set before opening, as the dialog takes its labels from the language in force at that
        // time.
        setLanguage(c.locale);
        QFileDialog *dialog = openAt(place.filePath("start"));
        ASSERT_NE(dialog, nullptr);
        // A label can hold an ampersand that marks its shortcut key, so it is removed first. The
        // check is for containing the word, which leaves room for other characters beside it.
        EXPECT_TRUE(button(dialog, QDialogButtonBox::Open)->text().remove('&').contains(c.open))
            << button(dialog, QDialogButtonBox::Open)->text().toStdString();
        EXPECT_TRUE(button(dialog, QDialogButtonBox::Cancel)->text().remove('&').contains(c.cancel))
            << button(dialog, QDialogButtonBox::Cancel)->text().toStdString();
        chooser.close();
    }
}

TEST_F(FolderChooserTest, ItsSideBarShowsEveryPlaceWhole) {
    QFileDialog *dialog = openAt(place.filePath("start"));
    ASSERT_NE(dialog, nullptr);
    auto *sideBar = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
    ASSERT_NE(sideBar, nullptr);
    // With no rows the width check below would prove nothing.
    ASSERT_GT(sideBar->model()->rowCount(), 0);
    ASSERT_TRUE(sideBar->isVisible());
    // The column hint is the width of the widest row, so a viewport at least that wide cuts no
    // name short.
    EXPECT_GE(sideBar->viewport()->width(), sideBar->sizeHintForColumn(0));
    chooser.close();
}

TEST_F(FolderChooserTest, ItPaintsInTheWindowsThemeLightOrDark) {
    const struct {
        ThemeMode mode;
        bool dark;
    } cases[] = {{ThemeMode::light, false}, {ThemeMode::dark, true}};
    for (const auto &c : cases) {
        ThemeManager::instance().setThemeMode(c.mode);
        QFileDialog *dialog = openAt(place.filePath("start"));
        ASSERT_NE(dialog, nullptr);
        const QPalette palette = dialog->palette();
        // Ground and text are checked in pairs, because a dark ground with text left dark would be
        // unreadable.
        for (const auto &[ground, text] : {std::pair{QPalette::Window, QPalette::WindowText},
                                           std::pair{QPalette::Base, QPalette::Text},
                                           std::pair{QPalette::Button, QPalette::ButtonText}}) {
            // Lightness runs from 0 to 255 and is split at 128. In dark mode a ground of 40 and a
            // text of 220 make both comparisons true; in light mode 240 and 20 make both false,
            // matching the row.
            EXPECT_EQ(palette.color(ground).lightness() < 128, c.dark) << int(ground);
            EXPECT_EQ(palette.color(text).lightness() > 128, c.dark) << int(text);
        }
        // Closed so that the next mode gets a dialog opened under it.
        chooser.close();
    }
}

} // namespace
