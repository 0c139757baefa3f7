/*
 * Moves files and folders to the trash of the user's data folder and brings them back, checking
 * disk contents as well as return values. Each test works in its own TempFolder, while the trash
 * is shared by the process, so a test that disturbs it has to put it back. Refusals come in two
 * forms: moveToTrash gives an empty optional, and restore throws FileSystemError.
 */
#include "platform/file_system_error.h"
#include "platform/trash.h"

#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <ostream>

// Stands in the global namespace because QString lives there and gtest looks PrintTo up by
// argument type; inside the namespace below it would not be found.
void PrintTo(const QString &text, std::ostream *out) {
    *out << text.toStdString();
}

namespace quillmarsh::platform {
namespace {

using test::readFile;
using test::TempFolder;

TEST(TrashTest, TrashedFileCanBeRestoredToItsPlace) {
    TempFolder dir;
    // The space and the literal %41 test the recorded path: decoding a percent sign that was not
    // encoded first would turn %41 into A.
    const QString path = dir.write("sub/with space%41.txt", "content");

    const std::optional<QString> inTrash = Trash::moveToTrash(path);
    ASSERT_TRUE(inTrash.has_value());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(readFile(*inTrash), "content");
    EXPECT_EQ(Trash::originalPath(*inTrash), path);

    // Restoring also brings back a folder that went away meanwhile.
    QDir(dir.file("sub")).removeRecursively();
    EXPECT_EQ(Trash::restore(*inTrash), path);
    EXPECT_EQ(readFile(path), "content");
    EXPECT_FALSE(QFile::exists(*inTrash));
    EXPECT_FALSE(Trash::originalPath(*inTrash).has_value());
}

TEST(TrashTest, RestoreNeverReplacesANewFile) {
    TempFolder dir;
    const QString path = dir.write("a.txt", "old");
    const std::optional<QString> inTrash = Trash::moveToTrash(path);
    ASSERT_TRUE(inTrash.has_value());
    dir.write("a.txt", "new");

    // The refused restore has to leave three things intact: the new file, the trashed one and its
    // recorded origin, so that it can be tried again.
    EXPECT_THROW(Trash::restore(*inTrash), FileSystemError);
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(readFile(*inTrash), "old");
    EXPECT_EQ(Trash::originalPath(*inTrash), path);
}

TEST(TrashTest, FolderGoesToTheTrashWhereOtherToolsSeeIt) {
    TempFolder dir;
    const QString folder = dir.mkdir("album");
    dir.write("album/p.jpg", "p");
    const std::optional<QString> inTrash = Trash::moveToTrash(folder);
    ASSERT_TRUE(inTrash.has_value());
    EXPECT_EQ(readFile(*inTrash + "/p.jpg"), "p");

    const QString trashList = QStandardPaths::findExecutable(QStringLiteral("trash-list"));
    if (trashList.isEmpty()) {
        GTEST_SKIP() << "trash-list is not installed";
    }
    QProcess list;
    list.start(trashList, {});
    ASSERT_TRUE(list.waitForFinished(10000));
    EXPECT_TRUE(QString::fromUtf8(list.readAllStandardOutput()).contains(folder));
}

TEST(TrashTest, UnusableTrashRefusesAndKeepsTheFile) {
    TempFolder dir;
    const QString path = dir.write("keep.txt", "k");
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    const QString aside = trash + QStringLiteral(".aside");
    // The right-hand side covers a run in which no trash exists yet and there is nothing to set
    // aside.
    ASSERT_TRUE(QDir().rename(trash, aside) || !QFileInfo::exists(trash));
    {
        // A plain file in the trash's place keeps folders from being created below that path.
        QFile blocker(trash);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(Trash::moveToTrash(path).has_value());
    EXPECT_EQ(readFile(path), "k");
    // A trash path that came out empty or relative could drop the file under the working
    // directory.
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + QStringLiteral("/files/keep.txt")));
    // The blocker goes first, as QDir::rename does not replace an existing file.
    QFile::remove(trash);
    QDir().rename(aside, trash);
}

TEST(TrashTest, MissingPathCannotBeTrashed) {
    TempFolder dir;
    EXPECT_FALSE(Trash::moveToTrash(dir.file("missing")).has_value());
    EXPECT_THROW(Trash::restore(dir.file("nowhere/files/x")), FileSystemError);
}

} // namespace
} // namespace quillmarsh::platform
