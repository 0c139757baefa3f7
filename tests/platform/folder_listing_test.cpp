/*
 * Checks the folder reading functions against a small tree on disk: listing one folder, testing
 * for emptiness, ordering folders for bottom-up work, collecting regular files and walking with
 * callbacks. SampleTree supplies the tree for most tests and removes the need to repeat its
 * layout. Running through them all is the rule that links are reported or left out, but not
 * entered.
 */
#include "platform/folder_listing.h"

#include "platform/file_system_error.h"
#include "support/test_environment.h"

#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <algorithm>

namespace quillmarsh::platform {
namespace {

using test::TempFolder;

// A tree with a hidden file, a nested folder, a link to a folder and a dangling link.
struct SampleTree {
    // The folder elsewhere lies beside top, so outside.txt appearing in a result would mean that a
    // link had been followed. The dangling link can be made because a symbolic link does not need
    // an existing target.
    SampleTree() {
        folder.write("top/a.txt", "a");
        folder.write("top/.hidden", "h");
        folder.write("top/sub/deep/b.txt", "b");
        folder.mkdir("elsewhere");
        folder.write("elsewhere/outside.txt", "o");
        QFile::link(folder.file("elsewhere"), folder.file("top/link-to-folder"));
        QFile::link(folder.file("nowhere"), folder.file("top/dangling"));
    }
    QString top() const { return folder.file("top"); }
    TempFolder folder;
};

// Folders are read in no promised order, so results are sorted before they are compared with a
// fixed list.
QStringList sortedList(QStringList list) {
    std::sort(list.begin(), list.end());
    return list;
}

TEST(FolderListingTest, EntriesComeWithTheirKindAndLinksAreNotFollowed) {
    SampleTree tree;
    QMap<QString, EntryKind> kinds;
    for (const FolderEntry &entry : listFolder(tree.top())) {
        EXPECT_EQ(entry.path, tree.top() + "/" + entry.name);
        kinds.insert(entry.name, entry.kind);
    }
    const QMap<QString, EntryKind> expected{{"a.txt", EntryKind::file},
                                            {".hidden", EntryKind::file},
                                            {"sub", EntryKind::folder},
                                            {"link-to-folder", EntryKind::link},
                                            {"dangling", EntryKind::link}};
    // Comparing whole maps catches missing and surplus entries as well as wrong kinds.
    EXPECT_EQ(kinds, expected);
}

TEST(FolderListingTest, EmptinessCountsHiddenEntriesAndAMissingFolderRaises) {
    TempFolder folder;
    EXPECT_TRUE(isFolderEmpty(folder.mkdir("empty")));
    folder.write("hidden-only/.x");
    EXPECT_FALSE(isFolderEmpty(folder.file("hidden-only")));
    EXPECT_THROW(isFolderEmpty(folder.file("missing")), FileSystemError);
    EXPECT_THROW(listFolder(folder.file("missing")), FileSystemError);
}

TEST(FolderListingTest, FoldersDeepestFirstStayInsideTheTree) {
    SampleTree tree;
    const QStringList folders = foldersDeepestFirst(tree.top());
    // Compared unsorted, because the order is the point: a folder comes after everything below it,
    // so each is already emptied when a caller deletes in this order.
    EXPECT_EQ(folders, (QStringList{tree.top() + "/sub/deep", tree.top() + "/sub", tree.top()}));
    // Unlike listFolder, a missing start folder gives an empty list here and does not raise.
    EXPECT_TRUE(foldersDeepestFirst(tree.folder.file("missing")).isEmpty());
}

TEST(FolderListingTest, RegularFilesLeaveOutLinksAndGoDownOnlyWhenRecursive) {
    SampleTree tree;
    EXPECT_EQ(sortedList(regularFilesIn(tree.top(), false)),
              (QStringList{tree.top() + "/.hidden", tree.top() + "/a.txt"}));
    EXPECT_EQ(sortedList(regularFilesIn(tree.top(), true)),
              (QStringList{tree.top() + "/.hidden", tree.top() + "/a.txt", tree.top() + "/sub/deep/b.txt"}));
    // Caught by hand because the message is checked too: it has to begin with the path that could
    // not be read.
    try {
        regularFilesIn(tree.folder.file("missing"), true);
        FAIL() << "a missing folder must raise";
    } catch (const FileSystemError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(tree.folder.file("missing")));
    }
}

TEST(FolderListingTest, WalkReportsEveryNonFolderAndEntersOnlyWhatItIsAllowedTo) {
    SampleTree tree;
    QStringList entered;
    QStringList reported;
    walkTree(
        tree.top(),
        [&](const QString &folder) {
            entered << folder;
            // Refusing deep means its content is skipped: the callback is still asked about it, so
            // it shows in entered, but b.txt never reaches reported.
            return !folder.endsWith("/deep");
        },
        [&](const FolderEntry &entry) { reported << entry.path; });
    EXPECT_EQ(sortedList(entered), (QStringList{tree.top(), tree.top() + "/sub", tree.top() + "/sub/deep"}));
    // Both links arrive as plain entries, and sub is absent because folders go to the first
    // callback only.
    EXPECT_EQ(sortedList(reported), sortedList({tree.top() + "/.hidden", tree.top() + "/a.txt",
                                                tree.top() + "/dangling", tree.top() + "/link-to-folder"}));
}

} // namespace
} // namespace quillmarsh::platform
