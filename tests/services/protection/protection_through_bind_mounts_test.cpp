// Protection holds for a protected folder reached under a second name through a bind mount, for
// a folder inside it reached that way, and for a file system mounted inside it and mounted again
// elsewhere: each of the nine operations through such a name is refused and leaves the folder as
// it was, and a batched run of a rule puts nothing there. Below a protected system folder only
// whole file systems are the folder's: a user's folder bound there stays the user's. The mounts
// are made in a child process of this test program that has a user and mount namespace of its own.
#include "core/user_context.h"
#include "data/presets/preset_seeder.h"
#include "data/repositories/library_repository.h"
#include "data/repositories/rule_repository.h"
#include "platform/zip_writer.h"
#include "services/actions/action_executor.h"
#include "services/actions/file_step_fixture.h"
#include "services/cli/handler/cli_command_handler.h"
#include "services/engine/kill_test_sorting.h"
#include "services/engine/rule_engine.h"
#include "services/protection/watchdog_service.h"
#include "services/tools/tool_service_fixture.h"
#include "support/private_mounts.h"
#include "support/process_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace quillmarsh {
namespace {

using test::awaitTask;

const QString kUser = QStringLiteral("u1");
const char *const kChildVariable = "QUILLMARSH_BIND_MOUNT_CHILD";

// Started by the namespace tests at the end of this file; in a normal run nothing is mounted.
bool inMountNamespace() {
    return !qEnvironmentVariable(kChildVariable).isEmpty();
}

// A user's protection rule that guards the folder.
void guard(const QString &folder, const QString &uid) {
    Rule rule;
    rule.uuid = QStringLiteral("protect-") + uid;
    rule.kind = RuleKind::watchdog;
    rule.uid = uid;
    rule.target = folder;
    rule.watchdogType = WatchdogType::dir;
    LibraryRepository(test::processServices().database().store()).saveWatchdogRule(rule);
    WatchdogService::instance().invalidateCache();
}

// Every entry inside the folder with its permissions, to prove nothing there changed.
QStringList contentOf(const QString &folder) {
    QStringList found;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString entry = it.next();
        found << entry + u' ' + QString::number(QFileInfo(entry).permissions().toInt(), 8);
    }
    found.sort();
    return found;
}

class ProtectionThroughBindMountsTest : public test::FileStepFixture {
protected:
    ProtectionThroughBindMountsTest() {
        UserContext::instance().setCurrentUid(kUser);
        guard(vault, kUser);
        installBuiltInStepHandlers(executor);
    }

    static Rule ruleOf(const ActionItem &action) {
        Rule rule;
        rule.uuid = QStringLiteral("one-step");
        rule.name = QStringLiteral("one-step");
        rule.uid = kUser;
        rule.actions = {action};
        return rule;
    }

    QString zipOf(const QString &file) const {
        const QString archive = dir.file(QStringLiteral("free/pack.zip"));
        platform::ZipWriter writer(archive);
        writer.addFile(file, QStringLiteral("a.pdf"));
        writer.close();
        return archive;
    }

    ProcessResult run(const QString &file, const ActionItem &action) {
        return awaitTask(engine.executeRule(file, ruleOf(action)));
    }

    // Each of the nine operations, on "inside.pdf" of each folder that reaches into the guarded
    // one, fails and leaves the guarded folder, the free file and the output folder as they were.
    void expectEachOperationRefusedThrough(const QString &guarded, const QStringList &reaches) {
        const QStringList before = contentOf(guarded);
        const auto step = [](ActionType type, std::optional<QString> destination, const char *params) {
            return action(type, std::move(destination), QString::fromUtf8(params));
        };
        for (const QString &reach : reaches) {
            const QString inside = reach + QStringLiteral("/inside.pdf");
            const struct {
                const char *name;
                QString file;
                ActionItem action;
            } operations[] = {
                {"move in", free, step(ActionType::moveFile, reach, "{}")},
                {"move out", inside, step(ActionType::moveFile, out, "{}")},
                {"copy", free, step(ActionType::copyFile, reach, "{}")},
                {"unzip", archive, step(ActionType::unzip, reach, R"({"targetMode":"custom"})")},
                {"delete", inside, step(ActionType::deleteFile, std::nullopt, R"({"mode":"permanent"})")},
                {"rename", inside,
                 [] {
                     ActionItem rename = action(ActionType::renameFile);
                     rename.renameTemplate = QStringLiteral("renamed");
                     return rename;
                 }()},
                {"compress", inside, step(ActionType::compress, std::nullopt, "{}")},
                {"read-only", inside,
                 step(ActionType::modifyFileAttributes, std::nullopt, R"({"readOnly":"add"})")},
                {"hidden", inside,
                 step(ActionType::modifyFileAttributes, std::nullopt, R"({"hidden":"add"})")},
            };
            for (const auto &operation : operations) {
                SCOPED_TRACE(testing::Message() << operation.name << " through " << reach.toStdString());
                EXPECT_FALSE(run(operation.file, operation.action).success);
                QCoreApplication::processEvents();
                EXPECT_EQ(contentOf(guarded), before);
                EXPECT_TRUE(QFile::exists(free));
                EXPECT_TRUE(QDir(out).isEmpty());
            }
        }
    }

    // A file moves into the folder and one of its own moves out; both are put back.
    void expectUsable(const QString &folder) {
        EXPECT_TRUE(run(free, action(ActionType::moveFile, folder, QStringLiteral("{}"))).success);
        ASSERT_TRUE(QFile::rename(folder + QStringLiteral("/a.pdf"), free));
        const QString own = folder + QStringLiteral("/b.pdf");
        ASSERT_TRUE(QFile(own).open(QIODevice::WriteOnly));
        EXPECT_TRUE(run(own, action(ActionType::moveFile, out, QStringLiteral("{}"))).success);
        ASSERT_TRUE(QFile::remove(out + QStringLiteral("/b.pdf")));
    }

    // The built-in rules, over a /run of this namespace's own so that nothing of the machine's is
    // touched.
    static QString seedSystemRulesOverAPrivateRun() {
        awaitTask(PresetSeeder(test::processServices().database().store()).seedWatchdogRulesForUser());
        WatchdogService::instance().invalidateCache();
        const QString run = QStringLiteral("/run");
        test::mountSmallFileSystem(run, 1 << 20);
        return run;
    }

    // A whole file system mounted at the folder, as a boot partition is below /boot or /run, and
    // mounted again elsewhere: answers the other name, which holds "inside.pdf".
    QString mountPartitionSeenElsewhere(const QString &partition) {
        EXPECT_TRUE(QDir().mkpath(partition));
        test::mountSmallFileSystem(partition, 1 << 20);
        const QString view = dir.mkdir(QStringLiteral("efi-view"));
        test::bindMount(partition, view);
        dir.write(QStringLiteral("efi-view/inside.pdf"), "boot");
        return view;
    }

    QString vault = dir.mkdir(QStringLiteral("vault"));
    QString free = dir.write(QStringLiteral("free/a.pdf"), "a");
    QString archive = zipOf(free);
    QString out = dir.mkdir(QStringLiteral("out"));
    RuleEngine engine{test::processServices().database().store(), executor, WatchdogService::instance()};
};

TEST_F(ProtectionThroughBindMountsTest, NineOperationsThroughABindAreRefused) {
    if (!inMountNamespace()) {
        return;
    }
    dir.write(QStringLiteral("vault/inside.pdf"), "secret");
    dir.write(QStringLiteral("vault/sub/inside.pdf"), "secret too");
    const QString wholeBind = dir.mkdir(QStringLiteral("bind-of-vault"));
    const QString subBind = dir.mkdir(QStringLiteral("bind-of-sub"));
    // The rules are loaded before the binds are made: the binds must still be seen.
    awaitTask(WatchdogService::instance().ensureLoaded());
    test::bindMount(vault, wholeBind);
    test::bindMount(vault + QStringLiteral("/sub"), subBind);
    expectEachOperationRefusedThrough(vault, {wholeBind, subBind});
}

// What is mounted on a folder inside the guarded one is guarded under every name it has: a small
// file system, a union of two folders and another folder, each mounted there and again elsewhere.
TEST_F(ProtectionThroughBindMountsTest, WhatIsMountedInsideIsRefusedThroughItsOtherNames) {
    if (!inMountNamespace()) {
        return;
    }
    awaitTask(WatchdogService::instance().ensureLoaded());
    const QString small = dir.mkdir(QStringLiteral("vault/small"));
    test::mountSmallFileSystem(small, 1 << 20);
    const QString layered = dir.mkdir(QStringLiteral("vault/layered"));
    test::mountOverlay(dir.mkdir(QStringLiteral("lower")), dir.mkdir(QStringLiteral("upper")),
                       dir.mkdir(QStringLiteral("work")), layered);
    const QString bound = dir.mkdir(QStringLiteral("vault/bound"));
    const QString own = dir.mkdir(QStringLiteral("own"));
    test::bindMount(own, bound);
    QStringList reaches{own};
    for (const QString &inside : {small, layered, bound}) {
        const QString name = QFileInfo(inside).fileName();
        dir.write(QStringLiteral("vault/%1/inside.pdf").arg(name), "secret");
        reaches << dir.mkdir(QStringLiteral("elsewhere-") + name);
        test::bindMount(inside, reaches.last());
    }
    expectEachOperationRefusedThrough(vault, reaches);
}

// Below a protected system folder only whole file systems are the folder's: a user's folder that a
// tool binds there (a chroot's home) stays usable under its own name, while a file system mounted
// there whole (as at /boot/efi) is refused under any other name.
TEST_F(ProtectionThroughBindMountsTest, BelowASystemFolderOnlyWholeFileSystemsAreGuarded) {
    if (!inMountNamespace()) {
        return;
    }
    const QString systemFolder = seedSystemRulesOverAPrivateRun();
    const QString chrootHome = systemFolder + QStringLiteral("/chroot/home");
    ASSERT_TRUE(QDir().mkpath(chrootHome));
    const QString home = dir.mkdir(QStringLiteral("home"));
    test::bindMount(home, chrootHome);
    const QString partition = systemFolder + QStringLiteral("/efi");
    const QString partitionView = mountPartitionSeenElsewhere(partition);
    awaitTask(WatchdogService::instance().ensureLoaded());

    expectUsable(home);
    expectEachOperationRefusedThrough(partition, {partitionView});
}

// Nor is the file system of the user's home or of the program's data folder the system folder's
// when it is mounted whole there (as container tools bind the host's root at /run/host): its files
// stay usable under their own names and are refused only through the system folder's, while a whole
// file system that holds neither (a boot partition) is refused under every name. Where the home and
// the data folder lie is found again when the mounts change.
TEST_F(ProtectionThroughBindMountsTest, TheFileSystemOfTheHomeOrTheDataIsNotTheSystemFoldersWhole) {
    if (!inMountNamespace()) {
        return;
    }
    const QString systemFolder = seedSystemRulesOverAPrivateRun();
    // Each file system holds the user's files in "home/u"; the variable names a folder in it.
    const struct {
        const char *variable;
        const char *fileSystem;
        const char *folder;
        const char *mountPoint;
    } cases[] = {
        {"HOME", "home-fs", "home/u", "host"},
        {"LOCALAPPDATA", "data-fs", "data", "host-data"},
    };
    // The folders are named before their file systems are mounted and the rules are loaded.
    for (const auto &c : cases) {
        qputenv(c.variable,
                QFile::encodeName(dir.file(QLatin1String(c.fileSystem) + u'/' + QLatin1String(c.folder))));
    }
    awaitTask(WatchdogService::instance().ensureLoaded());
    for (const auto &c : cases) {
        const QString fileSystem = dir.mkdir(QLatin1String(c.fileSystem));
        test::mountSmallFileSystem(fileSystem, 1 << 20);
        dir.write(QLatin1String(c.fileSystem) + QStringLiteral("/home/u/inside.pdf"), "own");
        const QString mountPoint = systemFolder + u'/' + QLatin1String(c.mountPoint);
        ASSERT_TRUE(QDir().mkpath(mountPoint));
        test::bindMount(fileSystem, mountPoint);
    }
    const QString partition = systemFolder + QStringLiteral("/efi");
    const QString partitionView = mountPartitionSeenElsewhere(partition);
    awaitTask(WatchdogService::instance().ensureLoaded());

    for (const auto &c : cases) {
        SCOPED_TRACE(c.variable);
        const QString own = dir.file(QLatin1String(c.fileSystem) + QStringLiteral("/home/u"));
        expectUsable(own);
        expectEachOperationRefusedThrough(
            own, {systemFolder + u'/' + QLatin1String(c.mountPoint) + QStringLiteral("/home/u")});
    }
    expectEachOperationRefusedThrough(partition, {partitionView});
}

// A rule's batched run over a whole folder, and its full scan, put nothing into a folder of a
// volume that is mounted inside a guarded folder as well, although the files come from the same
// volume and would be renamed into the folder under its first name in batches.
class BatchedMovesThroughMountsTest : public test::ToolServiceFixture {
protected:
    BatchedMovesThroughMountsTest() { guard(vault, uid); }

    QString vault = files.mkdir("vault");
    CliCommandHandler handler{tools};
};

TEST_F(BatchedMovesThroughMountsTest, PutNothingThere) {
    if (!inMountNamespace()) {
        return;
    }
    const QString volume = files.mkdir("volume");
    test::mountSmallFileSystem(volume, 4 << 20);
    const QString in = files.mkdir("volume/in");
    const QString sub = files.mkdir("volume/sub");
    test::bindMount(sub, files.mkdir("vault/sub"));
    for (int i = 0; i < 300; ++i) {
        files.write(QStringLiteral("volume/in/f%1.pdf").arg(i));
    }
    Rule rule = test::sortRule(in, sub, uid);
    rule.uuid = ToolService::_newUuid();
    RuleRepository(db.store()).saveRule(rule);

    cli_ipc::Json answer = awaitTask(
        handler.handle({{"command", "auto-rules.execute-all"}, {"uuid", rule.uuid.toStdString()}})).read();
    EXPECT_EQ(answer["success_count"], 0);
    EXPECT_EQ(answer["total"], 300);
    const FullScanResult scan = awaitTask(test::processServices().ruleEngine().executeFullScan(rule, uid, {}));
    EXPECT_EQ(scan.executed, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(QDir(sub).isEmpty());
    EXPECT_EQ(QDir(in).entryList(QDir::Files).size(), 300);
}

// Each test above runs in a child of its own, whose mounts vanish with it.
TEST(ProtectionThroughBindMounts, HoldsInAPrivateMountNamespace) {
    for (const char *child :
         {"ProtectionThroughBindMountsTest.NineOperationsThroughABindAreRefused",
          "ProtectionThroughBindMountsTest.WhatIsMountedInsideIsRefusedThroughItsOtherNames",
          "ProtectionThroughBindMountsTest.BelowASystemFolderOnlyWholeFileSystemsAreGuarded",
          "ProtectionThroughBindMountsTest.TheFileSystemOfTheHomeOrTheDataIsNotTheSystemFoldersWhole",
          "BatchedMovesThroughMountsTest.PutNothingThere"}) {
        SCOPED_TRACE(child);
        test::expectPassesWithPrivateMounts(QString::fromLatin1(child), kChildVariable);
    }
}

} // namespace
} // namespace quillmarsh
