/*
 * Runs moves, copies and their undo on real files in a temporary tree, then compares the returned
 * path, the tree and the records with what each strategy promises. A request goes into the handler
 * as a coroutine, which a helper awaits while events run; the fixture gathers the resulting
 * records, and the undo tests feed such records back in. Tests steer the handler through shared
 * state that it consults during a step: the blocked paths and the copy function's failure
 * settings. Where intents or waiting for the store matter, a test builds its own handler over an
 * open store.
 */
#include "services/actions/move_handler_mixin.h"

#include "data/repositories/intent_repository.h"
#include "data/store_fixture.h"
#include "platform/file_copy.h"
#include "platform/file_system_error.h"
#include "platform/path_rules.h"
#include "services/actions/action_error.h"
#include "services/actions/file_step_fixture.h"
#include "support/await_task.h"
#include "support/file_tree.h"
#include "support/other_volume.h"
#include "support/writing_on_another_thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>

namespace quillmarsh {
namespace {

using test::FileStepFixture;
using test::readFile;
using test::treeIs;

class MoveHandlerTest : public FileStepFixture {
protected:
    // Copies as the platform does, after the given number of failures; optionally cut short.
    struct FlakyCopy {
        int failures = 0;
        bool truncate = false;
        // Counts every attempt, the failing ones too, so a test can also prove how often the
        // handler tried.
        int calls = 0;
    };
    FlakyCopy flaky;

    // The copy function reads the settings through the fixture at call time, so a test may change
    // them after the handler is built, even between two steps. With failures at 1, call 1 throws
    // (1 <= 1) and call 2 copies.
    MoveHandlerMixin handler{executor, protection(), [this](const QString &from, const QString &to) {
                                 ++flaky.calls;
                                 if (flaky.calls <= flaky.failures) {
                                     throw platform::FileSystemError(QStringLiteral("disk hiccup"), EIO);
                                 }
                                 platform::FileCopy::copyFlushed(from, to);
                                 // The cut comes after a copy that reported success, so only a
                                 // check of the result can notice it: 7 bytes of "content" become
                                 // 1.
                                 if (flaky.truncate) {
                                     QFile(to).resize(1);
                                 }
                             }};

    // The copy flag is derived from the action's type, so the two cannot disagree. The default
    // context lets an overwrite through without a flag; tests of the confirmation flags pass a
    // context of their own.
    QString move(const QString &path, const ActionItem &item,
                 ExecutionContext context = ExecutionContext::uiExecution(std::nullopt)) {
        return test::awaitTask(
            handler.handleMove(request(path, item, context), item.type == ActionType::copyFile));
    }
    // The counterpart for steps that must fail: it yields the error's message instead of a path.
    QString failedMove(const QString &path, const ActionItem &item,
                       ExecutionContext context = ExecutionContext::uiExecution(std::nullopt)) {
        return failureOf(handler.handleMove(request(path, item, context), item.type == ActionType::copyFile));
    }
};

TEST_F(MoveHandlerTest, NothingHappensWithoutADestination) {
    const QString file = dir.write("in/a.txt", "a");
    // An unset destination and one of blanks alone count the same: the step returns the source
    // path and is no error.
    for (const std::optional<QString> &destination :
         {std::optional<QString>(), std::optional<QString>(u"  "_qs)}) {
        EXPECT_EQ(move(file, action(ActionType::moveFile, destination)), file);
    }
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(treeIs(dir.path(), {{"in/a.txt", test::file("a")}}));
}

TEST_F(MoveHandlerTest, FileAlreadyInTheFolderStaysWhateverTheStrategy) {
    const QString file = dir.write("in/a.txt", "a");
    // The same folder, also spelt through a link, is no conflict: overwrite must not trash it.
    ASSERT_TRUE(QFile::link(dir.file("in"), dir.file("alias")));
    for (const ConflictResolution strategy : {ConflictResolution::skip, ConflictResolution::overwrite,
                                              ConflictResolution::rename, ConflictResolution::version}) {
        // The trailing slash and the link are other spellings of one folder, so comparing the path
        // strings would miss two of these three cases. Under rename, such a miss would turn the
        // file into a(1).txt in its own folder.
        for (const QString &folder : {dir.file("in"), dir.file("in/"), dir.file("alias")}) {
            EXPECT_EQ(move(file, action(ActionType::moveFile, folder, std::nullopt, strategy)), file);
        }
    }
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(treeIs(dir.path(), {{"in/a.txt", test::file("a")}, {"alias", test::link(dir.file("in"))}}));
    EXPECT_TRUE(trashedFrom(file).isEmpty());
}

TEST_F(MoveHandlerTest, MoveWritesOneRecordAndLeavesTheSourceFolder) {
    const QString file = dir.write("in/a.txt", "a");
    const QString target = move(file, action(ActionType::moveFile, dir.file("out/sub")));
    EXPECT_EQ(target, dir.file("out/sub/a.txt"));
    // The tree is compared whole, so the emptied "in" has to be listed: without cleanEmpty a move
    // leaves the source folder standing.
    EXPECT_TRUE(treeIs(dir.path(), {{"in", test::folder()}, {"out/sub/a.txt", test::file("a")}}));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].actionType, ActionType::moveFile);
    EXPECT_EQ(records[0].ruleName, u"Tidy"_qs);
    EXPECT_EQ(records[0].ruleUuid, u"rule-1"_qs);
    EXPECT_EQ(records[0].sourcePath, file);
    EXPECT_EQ(records[0].targetPath, target);
    EXPECT_TRUE(records[0].success);
    EXPECT_FALSE(records[0].message.has_value());
    EXPECT_FALSE(records[0].undoMeta.has_value());
    // One move leaves exactly one fingerprint in the executor's loop fuse, just as it leaves one
    // record.
    EXPECT_EQ(executor.loopFuse().fingerprintCount(), 1);
}

TEST_F(MoveHandlerTest, SubPathIsExpandedForTheFileAndNamedInTheMessage) {
    // The capitals matter: the placeholder yields "jpg" for the folder, while the file keeps its
    // name Photo.JPG. The record's message shows the sub-path as written, with the placeholder
    // unexpanded.
    const QString file = dir.write("in/Photo.JPG", "p");
    const QString target = move(file, action(ActionType::moveFile, dir.file("out"),
                                             uR"({"subPath":"by-type/{Extension}","cleanEmpty":true})"_qs));
    EXPECT_EQ(target, dir.file("out/by-type/jpg/Photo.JPG"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, u"subPath=by-type/{Extension}, cleanEmpty=true"_qs);
    // The emptied source folder went, with its own record.
    EXPECT_EQ(records[1].actionType, ActionType::vacuumDir);
    EXPECT_EQ(records[1].sourcePath, dir.file("in"));
    EXPECT_TRUE(records[1].success);
    EXPECT_EQ(records[1].message, u"cleanEmpty deleted empty directory: "_qs + dir.file("in"));
    EXPECT_TRUE(treeIs(dir.path(), {{"out/by-type/jpg/Photo.JPG", test::file("p")}}));
}

TEST_F(MoveHandlerTest, CleanEmptyKeepsFoldersWithEntriesAndProtectedFolders) {
    const QString busy = dir.write("busy/a.txt", "a");
    // A hidden file is an entry like any other, so the folder is not empty once a.txt has left.
    dir.write("busy/.keep");
    const QString guarded = dir.write("guarded/b.txt", "b");
    // Only the source folder is blocked. The move out of it still goes ahead; it is the removal of
    // the emptied folder that must not happen.
    blocked.insert(dir.file("guarded"));
    const ActionItem item = action(ActionType::moveFile, dir.file("out"), uR"({"cleanEmpty":true})"_qs);
    move(busy, item);
    move(guarded, item);
    EXPECT_TRUE(QDir(dir.file("busy")).exists());
    EXPECT_TRUE(QDir(dir.file("guarded")).exists());
    // Two moves, two records: a clean-up that is not done leaves no record of its own.
    EXPECT_EQ(records.size(), 2u);
    // A copy never cleans up.
    const QString copied = dir.write("lonely/c.txt", "c");
    move(copied, action(ActionType::copyFile, dir.file("out"), uR"({"cleanEmpty":true})"_qs));
    EXPECT_TRUE(QDir(dir.file("lonely")).exists());
}

TEST_F(MoveHandlerTest, ProtectedTargetsAreRefusedBeforeAnythingChanges) {
    const QString file = dir.write("in/a.txt", "a");
    // The folder and the final file path are checked separately, each with its own message. Here
    // the folder is refused, so the file path never gets its turn.
    blocked.insert(dir.file("out"));
    EXPECT_EQ(failedMove(file, action(ActionType::moveFile, dir.file("out"))),
              u"Watchdog blocked: target path is system-protected - "_qs + dir.file("out"));
    // The assignment replaces the whole set. The folder out2 is allowed and just the file's name
    // in it is refused, which reaches the second check.
    blocked = {dir.file("out2/a.txt")};
    EXPECT_EQ(failedMove(file, action(ActionType::moveFile, dir.file("out2"))),
              u"Watchdog blocked: target file is system-protected - "_qs + dir.file("out2/a.txt"));
    EXPECT_TRUE(records.empty());
    // Neither out nor out2 is in the tree: both refusals come before the target folder is made.
    EXPECT_TRUE(treeIs(dir.path(), {{"in/a.txt", test::file("a")}}));
}

TEST_F(MoveHandlerTest, RenameStrategyTakesTheFirstFreeNumber) {
    const QString file = dir.write("in/a.txt", "new");
    dir.write("out/a.txt", "old");
    // With a.txt and a(1).txt both taken, the search has to go on to 2 instead of stopping at the
    // first number it tries.
    dir.write("out/a(1).txt", "older");
    EXPECT_EQ(move(file, action(ActionType::moveFile, dir.file("out"))), dir.file("out/a(2).txt"));
    EXPECT_TRUE(treeIs(dir.path(), {{"in", test::folder()},
                                    {"out/a.txt", test::file("old")},
                                    {"out/a(1).txt", test::file("older")},
                                    {"out/a(2).txt", test::file("new")}}));
}

TEST_F(MoveHandlerTest, ParallelCopiesUnderTheRenameStrategyEachTakeAFreeName) {
    // All six choose their name before any copy is done; each then takes the next name free.
    test::OpenStore store;
    IntentRepository intents{store.store()};
    // The third argument is an empty function, so these copies do not go through the fixture's
    // flaky one; the last adds the intents to be stored.
    MoveHandlerMixin recorded{executor, protection(), {}, &intents};
    dir.write("out/a.txt", "old");
    // A QCoro task starts running when it is called, so collecting all six before awaiting any
    // puts them under way together. Awaiting each inside the first loop would run them one after
    // another and test nothing about the race.
    std::vector<QCoro::Task<QString>> copies;
    for (int i = 1; i <= 6; ++i) {
        const QString file = dir.write(QString("in%1/a.txt").arg(i), QByteArray::number(i));
        copies.push_back(recorded.handleMove(request(file, action(ActionType::copyFile, dir.file("out"))), true));
    }
    QStringList landed;
    for (QCoro::Task<QString> &copy : copies) {
        landed << test::awaitTask(std::move(copy));
    }
    // Which copy takes which number is left open, so both sides are compared sorted. The plain
    // text order works because the numbers have one digit: a(10).txt would sort before a(2).txt.
    landed.sort();
    QStringList numbered;
    for (int n = 1; n <= 6; ++n) {
        numbered << dir.file(QString("out/a(%1).txt").arg(n));
    }
    EXPECT_EQ(landed, numbered);
    ASSERT_EQ(records.size(), 6u);
    QStringList contents;
    QStringList intentTargets;
    for (const OperationLog &record : records) {
        EXPECT_TRUE(record.success);
        // Source and target of each record must hold the same digit. A copy that landed on
        // another's file, or a record naming the wrong target, would show up here or in the list
        // of contents below.
        EXPECT_EQ(readFile(*record.targetPath), readFile(record.sourcePath));
        contents << QString::fromUtf8(readFile(*record.targetPath));
    }
    // The copies are done, yet their intents are still open, since closing them waits for an idle
    // moment. That is what lets the test read which targets they name.
    for (const FileIntent &intent : intents.openIntents()) {
        intentTargets << intent.targetPath;
    }
    contents.sort();
    intentTargets.sort();
    EXPECT_EQ(contents, (QStringList{"1", "2", "3", "4", "5", "6"}));
    // A run cut short now would settle each copy under the name it took.
    EXPECT_EQ(intentTargets, numbered);
    EXPECT_EQ(readFile(dir.file("out/a.txt")), "old");
}

TEST_F(MoveHandlerTest, AMoveThatMustReadItsTargetStoresOnlyWhatItDid) {
    // A move first renames without reading its target; when that rename fails (a taken name, a
    // missing folder, the file itself under another name), what it stored ahead goes again.
    test::OpenStore store;
    IntentRepository intents{store.store()};
    MoveHandlerMixin recorded{executor, protection(), {}, &intents};
    const QString renamed = dir.write("in/a.txt", "new");
    dir.write("out/a.txt", "old");
    const QString skipped = dir.write("in/b.txt", "b");
    dir.write("out/b.txt", "old b");
    const QString intoNewFolder = dir.write("in/c.txt", "c");
    const QString linked = dir.write("in/d.txt", "d");
    // This link has the target's name but leads back to the source. Overwriting it would mean
    // replacing the file by itself, so the move must leave both alone.
    ASSERT_TRUE(QFile::link(linked, dir.file("out/d.txt")));
    const auto moveTo = [&](const QString &file, const QString &folder, ConflictResolution strategy) {
        return test::awaitTask(
            recorded.handleMove(request(file, action(ActionType::moveFile, folder, std::nullopt, strategy)), false));
    };
    // The four calls cover a taken name that is numbered, a taken name that is skipped, a folder
    // still to be made, and the file itself behind a link. The skipped and the linked file return
    // their own paths, as they stay where they are.
    EXPECT_EQ(moveTo(renamed, dir.file("out"), ConflictResolution::rename), dir.file("out/a(1).txt"));
    EXPECT_EQ(moveTo(skipped, dir.file("out"), ConflictResolution::skip), skipped);
    EXPECT_EQ(moveTo(intoNewFolder, dir.file("out/new"), ConflictResolution::rename), dir.file("out/new/c.txt"));
    EXPECT_EQ(moveTo(linked, dir.file("out"), ConflictResolution::overwrite), linked);
    EXPECT_TRUE(treeIs(dir.path(), {{"in/b.txt", test::file("b")},
                                    {"in/d.txt", test::file("d")},
                                    {"out/a.txt", test::file("old")},
                                    {"out/a(1).txt", test::file("new")},
                                    {"out/b.txt", test::file("old b")},
                                    {"out/d.txt", test::link(linked)},
                                    {"out/new/c.txt", test::file("c")}}));
    // Closes the intents that wait for the idle close. Without it, the two finished moves could
    // still have open intents and the next check could not tell them from leftovers.
    intents.closeWaiting();
    EXPECT_TRUE(intents.openIntents().isEmpty());
    // Two rows for four calls: skip and the link to itself must leave no row, not even one stored
    // ahead of the first rename.
    const QList<OperationLog> stored = store.store().operationLogs().select();
    ASSERT_EQ(stored.size(), 2);
    ASSERT_EQ(records.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // The id ties the stored row to the record handed to the fixture, so they are one
        // operation and not two entries that look alike. The order must agree as well.
        EXPECT_EQ(stored[i].id, records[i].id);
        EXPECT_EQ(stored[i].sourcePath, records[i].sourcePath);
        EXPECT_EQ(stored[i].targetPath, records[i].targetPath);
    }
    EXPECT_EQ(stored[0].targetPath, dir.file("out/a(1).txt"));
    EXPECT_EQ(stored[1].targetPath, dir.file("out/new/c.txt"));
}

TEST_F(MoveHandlerTest, ARecordedMoveAwaitsAnotherThreadsWriteWithTheLoopRunning) {
    // The scan's batch journal writes through a connection of its own thread: a per-file move on
    // the loop's thread waits for its transaction without stopping the loop, on both roads of a
    // rename (a first try, and a taken name read and numbered).
    test::OpenStore store;
    IntentRepository intents{store.store()};
    MoveHandlerMixin recorded{executor, protection(), {}, &intents};
    // Besides taking the name b.txt, this makes the folder out, so the first case can succeed with
    // a plain rename and no folder to create.
    dir.write("out/b.txt", "old b");
    const std::unique_ptr<Store> journal = store.store().anotherConnection();
    for (const auto &[name, strategy, placed] :
         {std::tuple{"a.txt", ConflictResolution::skip, "out/a.txt"},
          std::tuple{"b.txt", ConflictResolution::rename, "out/b(1).txt"}}) {
        SCOPED_TRACE(name);
        const QString file = dir.write(QStringLiteral("in/") + name, "x");
        // The other thread starts writing before the move begins, so the move has to wait for that
        // transaction to end.
        std::thread journalling = test::writingOnAnotherThread(*journal, std::chrono::milliseconds(300));
        int ticks = 0;
        QTimer ticking;
        QObject::connect(&ticking, &QTimer::timeout, [&ticks] { ++ticks; });
        // A tick every 20 ms gives up to about 15 in the 300 ms of waiting. The check asks for
        // more than 5, which leaves room for a slow machine, while a blocked loop would give
        // hardly one.
        ticking.start(20);
        const QString moved = test::awaitTask(
            recorded.handleMove(request(file, action(ActionType::moveFile, dir.file("out"), std::nullopt, strategy)),
                                false));
        ticking.stop();
        // The thread must be joined in each round, before its object goes out of scope: destroying
        // a joinable std::thread ends the program.
        journalling.join();
        EXPECT_EQ(moved, dir.file(placed));
        EXPECT_GT(ticks, 5) << "the loop stood still while the move waited";
    }
    EXPECT_EQ(store.store().operationLogs().select().size(), 2);
}

TEST_F(MoveHandlerTest, AMoveThatWaitedForItsTurnIsCheckedAgainWhenTheCheckKeepsNoState) {
    test::OpenStore store;
    IntentRepository intents{store.store()};
    // Keeps every path the check was asked about, so the test can tell when the move has got past
    // its first checks.
    QStringList asked;
    MoveHandlerMixin recorded{executor,
                              [this, &asked](QString path) {
                                  asked.append(path);
                                  return test::allowUnlessListed(&blocked, std::move(path));
                              },
                              {},
                              &intents};
    const QString file = dir.write("in/a.txt", "a");
    dir.mkdir("out");
    // While the test holds the write turn, the move can run its checks but cannot go on to write.
    std::optional<WriteTurn> held(test::awaitTask(store.store().awaitWriteTurn()));
    QCoro::Task<QString> moving =
        recorded.handleMove(request(file, action(ActionType::moveFile, dir.file("out"))), false);
    // Its target checked, the move waits for the turn; the folder is protected meanwhile.
    ASSERT_TRUE(test::eventsUntil([&] { return asked.contains(dir.file("out/a.txt")); }));
    // The first check of this folder has already passed, so a move that trusted that answer would
    // still write into it.
    blocked.insert(dir.file("out"));
    // Giving up the turn lets the move go on; it must ask about its target again before it touches
    // the disk.
    held.reset();
    EXPECT_EQ(failureOf(std::move(moving)),
              u"Watchdog blocked: target path is system-protected - "_qs + dir.file("out"));
    EXPECT_TRUE(records.empty());
    // The refused move leaves no open intent, so nothing would later be settled for a file that
    // never moved.
    EXPECT_TRUE(intents.openIntents().isEmpty());
    EXPECT_TRUE(treeIs(dir.path(), {{"in/a.txt", test::file("a")}, {"out", test::folder()}}));
}

TEST_F(MoveHandlerTest, TheIdleCloseOfARenamesIntentLeavesAnotherThreadsWriteToEndFirst) {
    test::OpenStore store;
    IntentRepository intents{store.store()};
    MoveHandlerMixin recorded{executor, protection(), {}, &intents};
    const QString file = dir.write("in/a.txt", "x");
    test::awaitTask(recorded.handleMove(request(file, action(ActionType::moveFile, dir.file("out"))), false));
    // The close is due later and not part of the move itself; without an open intent here, the
    // wait below would have nothing to measure.
    ASSERT_EQ(intents.openIntents().size(), 1);
    const std::unique_ptr<Store> journal = store.store().anotherConnection();
    std::thread journalling = test::writingOnAnotherThread(*journal, std::chrono::milliseconds(1000));
    // The idle close comes due while the other write is open: it must not hold the loop until then.
    QElapsedTimer sinceLastTick;
    qint64 longest = 0;
    QTimer ticking;
    // Each tick measures the gap since the one before. A loop that is held cannot tick, so the
    // longest gap shows how long it stood still.
    QObject::connect(&ticking, &QTimer::timeout, [&] { longest = std::max(longest, sinceLastTick.restart()); });
    sinceLastTick.start();
    ticking.start(20);
    QDeadlineTimer patience(5000);
    while (!intents.openIntents().isEmpty() && !patience.hasExpired()) {
        // The timer's ticks also wake this call, so waiting for more events cannot sleep past the
        // deadline of five seconds.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    ticking.stop();
    // Adds the gap still open after the last tick; a hold at the very end would otherwise go
    // unseen.
    longest = std::max(longest, sinceLastTick.elapsed());
    journalling.join();
    EXPECT_TRUE(intents.openIntents().isEmpty());
    // The limit lies well above the 20 ms tick and well below the 1000 ms write, so a slow machine
    // passes and a close that waited for the whole write does not.
    EXPECT_LT(longest, 500) << "the idle close held the loop for " << longest << " ms";
}

TEST_F(MoveHandlerTest, ALinkOfTheTargetNameTakesItUnlessItLeadsToTheFileItself) {
    const QString file = dir.write("in/a.txt", "new");
    dir.mkdir("out");
    // The link leads nowhere. QFileInfo::exists follows links and would call this name free, so
    // the name has to be tested as a directory entry.
    ASSERT_TRUE(QFile::link(dir.file("gone.txt"), dir.file("out/a.txt")));
    EXPECT_EQ(move(file, action(ActionType::moveFile, dir.file("out"))), dir.file("out/a(1).txt"));
    EXPECT_TRUE(treeIs(dir.path(), {{"in", test::folder()},
                                    {"out/a.txt", test::link(dir.file("gone.txt"))},
                                    {"out/a(1).txt", test::file("new")}}));

    const QString kept = dir.write("in/b.txt", "kept");
    // Here the link leads to the very file being moved, so it is no conflict: the file stays and
    // its own path comes back, with no number added.
    ASSERT_TRUE(QFile::link(kept, dir.file("out/b.txt")));
    EXPECT_EQ(move(kept, action(ActionType::moveFile, dir.file("out"))), kept);
    EXPECT_EQ(test::readFile(kept), "kept");
}

TEST_F(MoveHandlerTest, VersionStrategyCountsPastTheHighestVersion) {
    const QString file = dir.write("in/report.pdf", "new");
    dir.write("out/report.pdf");
    dir.write("out/report_V2.pdf");
    // The highest version is sought without regard to case or extension, so this text file counts.
    // The highest number is 7 and the copy becomes V8, although V1 and V3 to V6 are free.
    dir.write("out/REPORT_v7.txt");
    EXPECT_EQ(
        move(file, action(ActionType::copyFile, dir.file("out"), std::nullopt, ConflictResolution::version)),
        dir.file("out/report_V8.pdf"));
    EXPECT_EQ(readFile(dir.file("out/report_V8.pdf")), "new");
    EXPECT_EQ(readFile(file), "new");
}

TEST_F(MoveHandlerTest, SkipStrategyLeavesTheFileAndWritesNothing) {
    const QString file = dir.write("in/a.txt", "new");
    dir.write("out/a.txt", "old");
    for (const ActionType type : {ActionType::moveFile, ActionType::copyFile}) {
        // The source path comes back for a copy too, so a caller cannot take it for the path of a
        // new file.
        EXPECT_EQ(move(file, action(type, dir.file("out"), std::nullopt, ConflictResolution::skip)), file);
    }
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(treeIs(dir.path(), {{"in/a.txt", test::file("new")}, {"out/a.txt", test::file("old")}}));
}

TEST_F(MoveHandlerTest, OverwriteNeedsItsFlagAndSendsTheOldFileToTheTrash) {
    const QString file = dir.write("in/a.txt", "new");
    const QString old = dir.write("out/a.txt", "old");
    const ActionItem item =
        action(ActionType::moveFile, dir.file("out"), std::nullopt, ConflictResolution::overwrite);
    // The refusal has to come before the old file goes to the trash, which is why both files are
    // read again afterwards.
    EXPECT_EQ(
        failedMove(file, item, ExecutionContext::normal(McpExecutionConfirmations::none(), std::nullopt)),
        u"MCP Policy Denied: overwrite requires allow_overwrite=true"_qs);
    EXPECT_EQ(readFile(old), "old");
    EXPECT_EQ(readFile(file), "new");

    // The same action passes under the interface context, which needs no confirmation flag.
    EXPECT_EQ(move(file, item), old);
    EXPECT_EQ(readFile(old), "new");
    const QStringList trashed = trashedFrom(old);
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_EQ(readFile(trashed[0]), "old");
}

TEST_F(MoveHandlerTest, OverwriteWithARefusingTrashNeedsTheFallbackFlag) {
    const QString file = dir.write("in/a.txt", "new");
    const QString old = dir.write("out/a.txt", "old");
    // The home trash cannot be set up while a plain file holds its name.
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Trash"_qs;
    QDir(trash).removeRecursively();
    // Opening for writing creates the file, and the temporary object closes it at once; only its
    // presence under the trash's name matters.
    ASSERT_TRUE(QFile(trash).open(QIODevice::WriteOnly));
    McpExecutionConfirmations flags;
    // Overwriting itself is allowed, so the failure below can only come from the trash and not
    // from the policy.
    flags.allow_overwrite = true;
    const ActionItem item =
        action(ActionType::moveFile, dir.file("out"), std::nullopt, ConflictResolution::overwrite);

    EXPECT_EQ(failedMove(file, item, ExecutionContext::normal(flags, std::nullopt)),
              u"Failed to move to recycle bin"_qs);
    EXPECT_EQ(readFile(old), "old");
    EXPECT_EQ(readFile(file), "new");

    // The second flag lets the same move through while the trash still refuses.
    flags.allow_recycle_fallback = true;
    EXPECT_EQ(move(file, item, ExecutionContext::normal(flags, std::nullopt)), old);
    EXPECT_EQ(readFile(old), "new");
    // Takes the plain file away, since it would keep a trash from being set up at this place
    // afterwards.
    QFile::remove(trash);
}

TEST_F(MoveHandlerTest, CopyIsRetriedOnceAfterAFailure) {
    const QString file = dir.write("in/a.txt", "a");
    // Attempt 1 throws and attempt 2 copies. The failed attempt leaves no record: the step as a
    // whole succeeded, so one successful record is all there is.
    flaky.failures = 1;
    const QString copy = move(file, action(ActionType::copyFile, dir.file("out")));
    EXPECT_EQ(readFile(copy), "a");
    EXPECT_EQ(readFile(file), "a");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].success);
    EXPECT_EQ(records[0].actionType, ActionType::copyFile);
}

TEST_F(MoveHandlerTest, CopyThatFailsTwiceLeavesTheSourceAndAFailedRecord) {
    const QString file = dir.write("in/a.txt", "a");
    // Two failures use up both attempts, and the call count proves there is no third.
    flaky.failures = 2;
    EXPECT_EQ(failedMove(file, action(ActionType::copyFile, dir.file("out"))), u"disk hiccup"_qs);
    EXPECT_EQ(flaky.calls, 2);
    // No partial copy is left behind, nor the target folder the step made.
    EXPECT_TRUE(treeIs(dir.path(), {{"in/a.txt", test::file("a")}}));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].success);
    // The record puts "Exception: " before the text, while the error thrown to the caller carries
    // the text alone. The record also names the target that was aimed at, though nothing exists
    // there.
    EXPECT_EQ(records[0].errorMessage, u"Exception: disk hiccup"_qs);
    EXPECT_EQ(records[0].message, u"Move/copy file failed"_qs);
    EXPECT_EQ(records[0].targetPath, dir.file("out/a.txt"));
}

TEST_F(MoveHandlerTest, NameIsShortenedWhenTheTargetPathWouldBeTooLong) {
    // 250 letters and ".txt" make 254 bytes, which is within the limit for a name. Only the length
    // of the whole path can force the shortening.
    const QString file = dir.write(u"in/"_qs + QString(250, u'y') + u".txt"_qs, "a");
    QString deep = dir.path();
    // Each round adds 241 bytes. From a temporary path of 30 bytes, 16 rounds give 3886; after the
    // slash 208 bytes are left for a name of 254.
    while (deep.toUtf8().size() < 3800) {
        deep += u'/' + QString(240, u'd');
    }
    const QString target = move(file, action(ActionType::moveFile, deep));
    EXPECT_EQ(readFile(target), "a");
    EXPECT_EQ(path_rules::parent(target), deep);
    EXPECT_LE(target.toUtf8().size(), 4095);
    // The lower bound keeps the shortening from cutting more than it needs: the result has to fill
    // the path to within 3 bytes of 4095.
    EXPECT_GT(target.toUtf8().size(), 4095 - 4);
    // Only the stem loses letters; the extension stays whole, and "_V" with six hexadecimal digits
    // marks the shortened name.
    EXPECT_TRUE(path_rules::baseName(target).contains(QRegularExpression(u"^y+_V[0-9a-f]{6}\\.txt$"_qs)));
}

TEST_F(MoveHandlerTest, CrossVolumeMoveNeedsItsFlagAndIsVerified) {
    QTemporaryDir shm(u"/dev/shm/quillmarsh-move-XXXXXX"_qs);
    // Whether the shared-memory folder is a volume of its own depends on the machine. Without a
    // second volume the test is skipped, as a plain rename would prove nothing here.
    const std::optional<QString> other = test::otherVolume(shm, dir.path());
    if (!other) {
        GTEST_SKIP() << "no second volume on this machine";
    }
    const QString file = dir.write("in/a.txt", "content");
    const QString folder = *other + u"/out"_qs;
    EXPECT_EQ(failedMove(file, action(ActionType::moveFile, folder),
                         ExecutionContext::normal(McpExecutionConfirmations::none(), std::nullopt)),
              u"MCP Policy Denied: cross-volume move requires allow_cross_volume=true"_qs);
    // The policy is asked before the target folder is made, so a refused move leaves no empty
    // folder on the other volume.
    EXPECT_FALSE(QDir(folder).exists());

    // A copy needs no flag.
    const QString copy = move(file, action(ActionType::copyFile, folder),
                              ExecutionContext::normal(McpExecutionConfirmations::none(), std::nullopt));
    EXPECT_EQ(readFile(copy), "content");
    // A copy across volumes writes a new file, whose time would be that of the copying unless it
    // is carried over.
    EXPECT_EQ(QFileInfo(copy).lastModified(), QFileInfo(file).lastModified());

    McpExecutionConfirmations flags;
    flags.allow_cross_volume = true;
    const QString moved = move(file, action(ActionType::moveFile, *other + u"/moved"_qs),
                               ExecutionContext::normal(flags, std::nullopt));
    EXPECT_EQ(readFile(moved), "content");
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(MoveHandlerTest, LinkMovedToAnotherVolumeStaysALink) {
    QTemporaryDir shm(u"/dev/shm/quillmarsh-move-XXXXXX"_qs);
    const std::optional<QString> other = test::otherVolume(shm, dir.path());
    if (!other) {
        GTEST_SKIP() << "no second volume on this machine";
    }
    const QString data = dir.write("data.txt", "content");
    McpExecutionConfirmations flags;
    flags.allow_cross_volume = true;
    // Seen as another volume up front, and seen as the same one until the rename says EXDEV.
    const struct {
        QString link;
        QString destination;
    } cases[] = {{dir.mkdir("in") + u"/link.txt"_qs, *other + u"/out"_qs},
                 {*other + u"/link.txt"_qs, dir.path() + u"/out"_qs}};
    for (const auto &c : cases) {
        ASSERT_TRUE(QFile::link(data, c.link));
        const QString moved = move(c.link, action(ActionType::moveFile, c.destination),
                                   ExecutionContext::normal(flags, std::nullopt));
        EXPECT_EQ(moved, c.destination + u"/link.txt"_qs);
        // The new entry must point to the same data file. A copy that followed the link would
        // leave a plain file with its content, for which symLinkTarget is empty.
        EXPECT_EQ(QFileInfo(moved).symLinkTarget(), data) << c.link.toStdString();
        EXPECT_FALSE(QFileInfo(c.link).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(c.link));
        // The data file behind the link must outlive the move: removing the source means removing
        // the link and not what it leads to.
        EXPECT_EQ(readFile(data), "content");
        ASSERT_FALSE(records.empty());
        EXPECT_TRUE(records.back().success);
        EXPECT_EQ(records.back().targetPath, moved);
    }
}

TEST_F(MoveHandlerTest, CrossVolumeCopyOfTheWrongSizeIsRemovedAndTheSourceKept) {
    QTemporaryDir shm(u"/dev/shm/quillmarsh-move-XXXXXX"_qs);
    const std::optional<QString> other = test::otherVolume(shm, dir.path());
    if (!other) {
        GTEST_SKIP() << "no second volume on this machine";
    }
    const QString file = dir.write("in/a.txt", "content");
    // The copy reports success but holds 1 byte of 7, so only the check before the source is
    // deleted can save the file.
    flaky.truncate = true;
    EXPECT_EQ(failedMove(file, action(ActionType::moveFile, *other)),
              u"Safe-Move verification failed: file size or hash mismatch"_qs);
    EXPECT_EQ(readFile(file), "content");
    // Neither the target nor the temporary copy is left on the other volume.
    EXPECT_TRUE(treeIs(*other, {}));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, u"Move/copy file failed"_qs);
}

// Builds a record by hand for a move that was never run, so that undo can be given states such as
// an empty target or a source folder that is gone.
OperationLog moveRecord(ActionType type, const QString &source, const QString &target) {
    OperationLog record;
    record.actionType = type;
    record.sourcePath = source;
    record.targetPath = target;
    return record;
}

TEST_F(MoveHandlerTest, UndoMovePutsTheFileBack) {
    const QString file = dir.write("in/a.txt", "a");
    const QString target = move(file, action(ActionType::moveFile, dir.file("out")));
    const UndoResult result = test::awaitTask(handler.undoMove(records.at(0)));
    EXPECT_TRUE(result.success) << result.resultMessage.toStdString();
    // The message names the bare file name; the full path is in restoredPath.
    EXPECT_EQ(result.resultMessage, u"Undid move: a.txt"_qs);
    EXPECT_EQ(result.restoredPath, file);
    EXPECT_EQ(readFile(file), "a");
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(MoveHandlerTest, UndoMoveRefusesWhatItCannotDoSafely) {
    const QString target = dir.write("out/a.txt", "moved");
    const QString source = dir.write("in/a.txt", "newcomer");
    struct Case {
        OperationLog record;
        QString message;
    };
    // Each case passes the checks of the one before it: the target is named, then it exists, and
    // then the source path is free or not. The last case has both files on disk, so undoing would
    // destroy the newcomer.
    const Case cases[] = {
        {moveRecord(ActionType::moveFile, source, QString()), u"Target path is empty"_qs},
        {moveRecord(ActionType::moveFile, source, dir.file("out/gone.txt")),
         u"Target file does not exist: "_qs + dir.file("out/gone.txt")},
        {moveRecord(ActionType::moveFile, source, target), u"Source path already has a file: "_qs + source},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(test::awaitTask(handler.undoMove(c.record)).resultMessage, c.message);
    }
    EXPECT_EQ(readFile(target), "moved");
    EXPECT_EQ(readFile(source), "newcomer");

    // The source folder went away (the clean-up removed it): the file stays at the target.
    const UndoResult gone =
        test::awaitTask(handler.undoMove(moveRecord(ActionType::moveFile, dir.file("removed/a.txt"), target)));
    // Undo does not make the missing source folder again. It fails as a result with a message, not
    // as an exception, and the moved file is left untouched.
    EXPECT_FALSE(gone.success);
    EXPECT_TRUE(gone.resultMessage.startsWith(u"Undo move failed: "_qs)) << gone.resultMessage.toStdString();
    EXPECT_EQ(readFile(target), "moved");
}

TEST_F(MoveHandlerTest, UndoOfACrossVolumeMoveKeepsTheTargetUntilTheCopyIsProven) {
    QTemporaryDir shm(u"/dev/shm/quillmarsh-move-XXXXXX"_qs);
    const std::optional<QString> other = test::otherVolume(shm, dir.path());
    if (!other) {
        GTEST_SKIP() << "no second volume on this machine";
    }
    const QString target = *other + u"/a.txt"_qs;
    // The file is written directly because the fixture's folder lies on the first volume. It is
    // closed before the undo so that all 7 bytes are on disk when they are copied.
    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write("content") == 7);
    out.close();
    dir.mkdir("in");
    const OperationLog record = moveRecord(ActionType::moveFile, dir.file("in/a.txt"), target);

    // The copy back is cut to 1 byte, and the message gives both sizes. The target has to survive
    // this, as it is then the one complete copy.
    flaky.truncate = true;
    const UndoResult bad = test::awaitTask(handler.undoMove(record));
    EXPECT_FALSE(bad.success);
    EXPECT_EQ(bad.resultMessage, u"Undo failed: file size mismatch (original: 7, current: 1)"_qs);
    EXPECT_EQ(readFile(target), "content");
    // The bad copy must be gone as well, or the second undo would stop at a source path that
    // already has a file.
    EXPECT_FALSE(QFile::exists(dir.file("in/a.txt")));

    // The same record is used again: a failed undo must leave things so that a later one can
    // succeed.
    flaky.truncate = false;
    const UndoResult good = test::awaitTask(handler.undoMove(record));
    EXPECT_TRUE(good.success) << good.resultMessage.toStdString();
    EXPECT_EQ(readFile(dir.file("in/a.txt")), "content");
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(MoveHandlerTest, UndoCopySendsTheUnchangedCopyToTheTrash) {
    const QString file = dir.write("in/a.txt", "a");
    const QString copy = move(file, action(ActionType::copyFile, dir.file("out")));
    const nlohmann::json meta = nlohmann::json::parse(records.at(0).undoMeta.value().toStdString());
    // The copy's size, 1 byte for "a", is stored with the record so that undo can later tell
    // whether the file is still the copy.
    EXPECT_EQ(meta.at("copySize"), 1);

    const UndoResult result = test::awaitTask(handler.undoCopy(records.at(0)));
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.resultMessage, u"Deleted copy: a.txt"_qs);
    // Nothing is restored by undoing a copy, since the source never left. The message says
    // deleted, yet the file can be found in the trash.
    EXPECT_FALSE(result.restoredPath.has_value());
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(trashedFrom(copy).size(), 1);
    EXPECT_EQ(readFile(file), "a");
}

TEST_F(MoveHandlerTest, UndoCopyKeepsAFileThatIsNoLongerTheCopy) {
    const QString file = dir.write("in/a.txt", "a");
    const QString copy = move(file, action(ActionType::copyFile, dir.file("out")));
    OperationLog record = records.at(0);
    // The new content has 12 bytes against the stored 1, so undo sees that this is no longer what
    // it copied and keeps it.
    dir.write("out/a.txt", "edited since");
    EXPECT_EQ(test::awaitTask(handler.undoCopy(record)).resultMessage,
              u"File has changed since it was copied, kept: "_qs + copy);
    // Without the stored data there is nothing to compare with, and undo keeps the file when in
    // doubt. The different message tells this case from a proven change.
    record.undoMeta.reset();
    EXPECT_EQ(test::awaitTask(handler.undoCopy(record)).resultMessage,
              u"Cannot confirm the file is still the copy, kept: "_qs + copy);
    EXPECT_EQ(readFile(copy), "edited since");
    // The stored data is still absent here, so the message also shows that a missing file is
    // noticed before missing data.
    record.targetPath = dir.file("out/none.txt");
    EXPECT_EQ(test::awaitTask(handler.undoCopy(record)).resultMessage,
              u"Copied file does not exist: "_qs + dir.file("out/none.txt"));
}

} // namespace
} // namespace quillmarsh
