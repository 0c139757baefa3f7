/*
 * Drives FolderWatcher on real temporary folders and compares its signals with what was done to
 * the tree. In general a test builds the tree, attaches a Recorder, calls start(), changes files
 * on disk and then runs the event loop until the expected change has been recorded. The recorder
 * has to be attached before start(), because a signal such as pollingStarted can come during that
 * call. Later tests force the less usual paths: a root that vanishes, a limit on watches that
 * leads to polling, and an overflowing event queue.
 */
#include "platform/file_system_error.h"
#include "platform/folder_watcher.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quillmarsh::platform {
namespace {

using test::TempFolder;

// Upper bound for one wait, ten seconds. A wait ends as soon as its condition holds, so only a
// failing test spends all of it.
constexpr int kWaitMs = 10000;

// Collects what one watcher reports.
struct Recorder {
    // Kept in order of arrival and never trimmed by the recorder, so a test that cares only about
    // later changes clears it itself.
    std::vector<FolderChange> changes;
    QStringList overflows;
    QStringList pollingRoots;
    QStringList finishedRoots;

    // The slots capture this recorder's address and have no context object to disconnect them. The
    // recorder must therefore not be copied or moved while connected, and the watcher must send
    // nothing after the recorder is gone.
    explicit Recorder(FolderWatcher &watcher) {
        QObject::connect(&watcher, &FolderWatcher::changed,
                         [this](const FolderChange &c) { changes.push_back(c); });
        QObject::connect(&watcher, &FolderWatcher::overflowed, [this](const QString &r) { overflows << r; });
        QObject::connect(&watcher, &FolderWatcher::pollingStarted,
                         [this](const QString &r, const QString &) { pollingRoots << r; });
        QObject::connect(&watcher, &FolderWatcher::finished,
                         [this](const QString &r) { finishedRoots << r; });
    }

    // Searches everything recorded so far, so it tells neither how often a change came nor in
    // which order. A change seen before an earlier step also satisfies it.
    bool has(FolderChangeKind kind, const QString &path) const {
        return std::any_of(changes.begin(), changes.end(),
                           [&](const FolderChange &c) { return c.kind == kind && c.path == path; });
    }
    // Waiting has to process events, since the watcher's reports arrive through the event loop and
    // a plain sleep would leave the list unchanged. The condition is tested first, so a change
    // already recorded returns at once.
    bool waitFor(FolderChangeKind kind, const QString &path) const {
        return QTest::qWaitFor([&] { return has(kind, path); }, kWaitMs);
    }
};

TEST(FolderWatcherTest, ReportsAddedModifiedAndRemovedFilesWithTheirRoot) {
    TempFolder folder;
    const QString root = folder.mkdir("watched");
    FolderWatcher watcher(root);
    Recorder seen(watcher);
    watcher.start();

    const QString file = folder.write("watched/a.txt", "one");
    ASSERT_TRUE(seen.waitFor(FolderChangeKind::added, file));
    // Making the file and putting "one" into it are expected as two separate reports, not as a
    // single addition.
    ASSERT_TRUE(seen.waitFor(FolderChangeKind::modified, file));
    // Reading the front is valid because the asserted waits above have put at least one change in
    // the list.
    EXPECT_EQ(seen.changes.front().root, root);

    // A move within the tree is a removal and an addition; a move in from outside is an addition.
    ASSERT_TRUE(QFile::rename(file, root + "/b.txt"));
    // The removal is awaited before the addition, but either order passes, since each wait looks
    // through the whole list.
    ASSERT_TRUE(seen.waitFor(FolderChangeKind::removed, file));
    ASSERT_TRUE(seen.waitFor(FolderChangeKind::added, root + "/b.txt"));
    const QString outside = folder.write("outside.txt", "x");
    ASSERT_TRUE(QFile::rename(outside, root + "/c.txt"));
    ASSERT_TRUE(seen.waitFor(FolderChangeKind::added, root + "/c.txt"));

    ASSERT_TRUE(QFile::remove(root + "/b.txt"));
    ASSERT_TRUE(seen.waitFor(FolderChangeKind::removed, root + "/b.txt"));
    // Moving out of the tree is a removal.
    ASSERT_TRUE(QFile::rename(root + "/c.txt", folder.file("back.txt")));
    ASSERT_TRUE(seen.waitFor(FolderChangeKind::removed, root + "/c.txt"));

    // A name beyond ASCII is reported as the file system holds it.
    const QString named = folder.write(QStringLiteral("watched/\u00c4 r\u00e9sum\u00e9 \u6587\u4ef6.txt"), "n");
    ASSERT_TRUE(seen.waitFor(FolderChangeKind::added, named));
}

TEST(FolderWatcherTest, WatchesExistingAndNewSubfoldersAndReportsFilesMadeBeforeTheirWatch) {
    TempFolder folder;
    const QString root = folder.mkdir("watched");
    folder.mkdir("watched/old/deeper");
    FolderWatcher watcher(root);
    Recorder seen(watcher);
    watcher.start();
    // One watch per folder: watched, old and deeper. The count is right as soon as start()
    // returns, without running the event loop.
    EXPECT_EQ(watcher.watchCount(), 3);

    const QString deep = folder.write("watched/old/deeper/x.txt", "x");
    ASSERT_TRUE(seen.waitFor(FolderChangeKind::added, deep));

    // A whole tree made outside and moved in at once: its files existed before any watch did.
    folder.write("staging/tree/one.txt", "1");
    // Both files are written outside the root, so no watch can see them being made and only a look
    // through the arriving tree can find them.
    folder.write("staging/tree/inner/two.txt", "2");
    ASSERT_TRUE(QDir().rename(folder.file("staging/tree"), root + "/tree"));
    ASSERT_TRUE(seen.waitFor(FolderChangeKind::added, root + "/tree/one.txt"));
    ASSERT_TRUE(seen.waitFor(FolderChangeKind::added, root + "/tree/inner/two.txt"));

    // The moved-in folders are watched from now on.
    const QString later = folder.write("watched/tree/inner/three.txt", "3");
    ASSERT_TRUE(seen.waitFor(FolderChangeKind::added, later));

    // A folder moved out takes its watches along: nothing below it is reported any more.
    ASSERT_TRUE(QDir().rename(root + "/tree", folder.file("gone")));
    // The moved-in tree and its inner folder had raised the count from 3 to 5. Waiting until it is
    // back at 3 makes sure the watches are gone before the next file is written, as otherwise that
    // write could still be reported.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.watchCount() == 3; }, kWaitMs));
    seen.changes.clear();
    folder.write("gone/inner/four.txt", "4");
    // Absence cannot be waited for, so a second file serves as a fence. It is written after
    // four.txt, and once it has been reported an earlier report about four.txt should be in the
    // list too.
    const QString marker = folder.write("watched/marker.txt", "m");
    ASSERT_TRUE(seen.waitFor(FolderChangeKind::added, marker));
    EXPECT_FALSE(std::any_of(seen.changes.begin(), seen.changes.end(),
                             [](const FolderChange &c) { return c.path.contains("four.txt"); }));
}

TEST(FolderWatcherTest, FoldersAreNotReportedAsFiles) {
    TempFolder folder;
    const QString root = folder.mkdir("watched");
    FolderWatcher watcher(root);
    Recorder seen(watcher);
    watcher.start();
    folder.mkdir("watched/sub");
    // Written after the folder is made, so that its report shows the watcher has got past the
    // folder's creation.
    const QString marker = folder.write("watched/marker.txt");
    ASSERT_TRUE(seen.waitFor(FolderChangeKind::added, marker));
    EXPECT_FALSE(seen.has(FolderChangeKind::added, root + "/sub"));
}

TEST(FolderWatcherTest, RescanReportsEveryFileOfTheTree) {
    TempFolder folder;
    const QString root = folder.mkdir("watched");
    const QString a = folder.write("watched/a.txt");
    const QString b = folder.write("watched/sub/b.txt");
    FolderWatcher watcher(root);
    Recorder seen(watcher);
    watcher.start();
    EXPECT_TRUE(seen.changes.empty()) << "files already there are not news";
    // The two checks that follow do not wait, so rescan() has to send its changes before it
    // returns. It reports files as added even though nothing happened to them.
    watcher.rescan();
    EXPECT_TRUE(seen.has(FolderChangeKind::added, a));
    EXPECT_TRUE(seen.has(FolderChangeKind::added, b));
}

TEST(FolderWatcherTest, AMissingFolderCannotBeWatched) {
    TempFolder folder;
    FolderWatcher watcher(folder.file("absent"));
    // The watcher is built outside the expectation, so constructing it on a missing path must
    // succeed and only start() may throw.
    EXPECT_THROW(watcher.start(), FileSystemError);
}

TEST(FolderWatcherTest, TheWatchedFolderGoingAwayEndsTheWatcher) {
    TempFolder folder;
    // The root lies one level below the folder removed later, so its parent disappears as well.
    const QString root = folder.mkdir("watched/inner");
    FolderWatcher watcher(root);
    Recorder seen(watcher);
    watcher.start();
    ASSERT_TRUE(QDir(folder.file("watched")).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.finishedRoots.isEmpty(); }, kWaitMs));
    EXPECT_EQ(seen.finishedRoots, QStringList{root});
}

TEST(FolderWatcherTest, OutOfWatchesFallsBackToPollingAndStillReportsChanges) {
    TempFolder folder;
    const QString root = folder.mkdir("watched");
    folder.mkdir("watched/sub");
    const QString kept = folder.write("watched/kept.txt", "k");
    // The tree needs two watches, for watched and sub, and the limit allows one. Start therefore
    // gets partway and has to switch to polling for the whole tree.
    FolderWatcher watcher(root, {.pollIntervalMs = 20, .watchLimit = 1});
    Recorder seen(watcher);
    watcher.start();
    ASSERT_TRUE(watcher.isPolling());
    EXPECT_EQ(seen.pollingRoots, QStringList{root});
    EXPECT_EQ(watcher.watchCount(), 0) << "the partial watches are given back";

    const QString added = folder.write("watched/sub/new.txt", "n");
    ASSERT_TRUE(seen.waitFor(FolderChangeKind::added, added));
    {
        // The inner scope closes the file and so flushes the buffered text before the wait begins.
        // The size grows from 1 byte to 5, so the change shows in more than the modification time.
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("more");
    }
    ASSERT_TRUE(seen.waitFor(FolderChangeKind::modified, kept));
    ASSERT_TRUE(QFile::remove(added));
    ASSERT_TRUE(seen.waitFor(FolderChangeKind::removed, added));
}

TEST(FolderWatcherTest, RunningOutOfWatchesForANewFolderStillReportsItsFiles) {
    TempFolder folder;
    const QString root = folder.mkdir("watched");
    // A limit of 1 is just enough for the root alone, so the watcher starts without polling and
    // runs out only when the tree is moved in.
    FolderWatcher watcher(root, {.pollIntervalMs = 20, .watchLimit = 1});
    Recorder seen(watcher);
    watcher.start();
    ASSERT_FALSE(watcher.isPolling());

    folder.write("staging/tree/one.txt", "1");
    ASSERT_TRUE(QDir().rename(folder.file("staging/tree"), root + "/tree"));
    ASSERT_TRUE(seen.waitFor(FolderChangeKind::added, root + "/tree/one.txt"));
    // Checked without another wait: by the time the file has been reported, the switch to polling
    // must have happened.
    EXPECT_TRUE(watcher.isPolling());
    // Polling does not report it a second time.
    QTest::qWait(100);
    // The 100 ms pause leaves room for about five polls at 20 ms each. A first poll that did not
    // know the file already would have added a second entry by now.
    EXPECT_EQ(std::count_if(seen.changes.begin(), seen.changes.end(),
                            [](const FolderChange &c) { return c.path.endsWith("one.txt"); }),
              1);
}

TEST(FolderWatcherTest, QueueOverflowIsSignalledSoTheTreeCanBeRescanned) {
    TempFolder folder;
    const QString root = folder.mkdir("watched");
    FolderWatcher watcher(root);
    Recorder seen(watcher);
    watcher.start();
    // More events than the kernel queues by default (16384) while the loop does not read them.
    for (int i = 0; i < 9000; ++i) {
        // Counting two events a file, its creation and its close, 9000 files make 18000, which is
        // above 16384. The file object closes at the end of each pass, so descriptors do not pile
        // up, and nothing in the loop runs the event loop.
        QFile f(root + QStringLiteral("/f%1").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.overflows.isEmpty(); }, kWaitMs));
    EXPECT_EQ(seen.overflows.front(), root);
}

} // namespace
} // namespace quillmarsh::platform
