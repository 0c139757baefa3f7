// The image picker of the feedback drawer on Qt's own dialog (no portal theme here): it opens at
// the home folder and takes several files in one pick, of which the draft keeps what fits.
#include "presentation/feedback/feedback_draft.h"
#include "presentation/platform/files_chooser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

const QStringList kImageFilter{QStringLiteral("Images (*.png *.jpg)")};

class FilesChooserTest : public ::testing::Test {
protected:
    // Creates the six names as empty files; the dialog only accepts names that exist, and nothing
    // here reads their content.
    void SetUp() override {
        ASSERT_TRUE(QDir::home().mkpath(QStringLiteral("shots")));
        for (const QString &name : names) {
            QFile file(QDir::home().filePath(QStringLiteral("shots/") + name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    // Removes the folder with all it holds, so each test starts from just the files made in SetUp.
    void TearDown() override { QDir(QDir::home().filePath(QStringLiteral("shots"))).removeRecursively(); }

    // Picks the files by typing their names, as a user does in Qt's own dialog.
    static void typeAndOpen(QFileDialog *dialog, const QStringList &files) {
        // The object name belongs to Qt's own widget dialog; a native dialog would have no such
        // child.
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        field->selectAll();
        // Each name gets its own quotes, as in "1.png" "2.png", which is how the dialog tells
        // several files from one name with spaces. The selection made before is replaced.
        field->insert("\"" + files.join("\" \"") + "\"");
        QPushButton *open = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
        ASSERT_NE(open, nullptr);
        // A click on a disabled button does nothing, so without this check the failure would only
        // show later as a missing signal.
        ASSERT_TRUE(open->isEnabled());
        QTest::mouseClick(open, Qt::LeftButton);
    }

    const QStringList names{"1.png", "2.png", "3.png", "4.png", "5.png", "6.jpg"};
    FilesChooser chooser;
};

TEST_F(FilesChooserTest, OpensAtTheHomeFolderForSeveralImageFiles) {
    chooser.open(QStringLiteral("pick"), kImageFilter);
    QFileDialog *dialog = chooser.dialog();
    // open() returns while the dialog is still showing, so the test can go on to drive it.
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir::home().absolutePath());
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog->nameFilters(), kImageFilter);
    chooser.close();
}

TEST_F(FilesChooserTest, SixImagesPickedAtOnceWithOneChosenKeepTheFirstThree) {
    FeedbackDraft draft;
    draft.addImages({QStringLiteral("/earlier.png")});
    QObject::connect(&chooser, &FilesChooser::chosen, &draft, &FeedbackDraft::addImages);
    QSignalSpy chosen(&chooser, &FilesChooser::chosen);
    chooser.open(QStringLiteral("pick"), kImageFilter);
    ASSERT_NE(chooser.dialog(), nullptr);
    // The dialog opens at the home folder and the typed names are relative, so it must be moved to
    // their folder before typing.
    chooser.dialog()->setDirectory(QDir::home().filePath(QStringLiteral("shots")));
    typeAndOpen(chooser.dialog(), names);
    // One pick gives one signal with all six files. The draft, connected to that signal, then has
    // three of its four places free and keeps 1.png to 3.png in typed order.
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toStringList().size(), 6);
    const QString shots = QDir::home().filePath(QStringLiteral("shots/"));
    EXPECT_EQ(draft.images(), (QStringList{"/earlier.png", shots + "1.png", shots + "2.png", shots + "3.png"}));
}

} // namespace
