// Protection holds where a symbolic link leads, not only where its text points: a blacklisted
// folder reached through a link, in every role a path plays, is refused and left untouched.
#include "core/user_context.h"
#include "data/repositories/library_repository.h"
#include "data/repositories/rule_repository.h"
#include "data/services/database_service.h"
#include "platform/path_rules.h"
#include "platform/zip_writer.h"
#include "services/actions/action_executor.h"
#include "services/actions/delete_compress_handler_mixin.h"
#include "services/actions/file_step_fixture.h"
#include "services/actions/misc_handler_mixin.h"
#include "services/actions/unzip_handler_mixin.h"
#include "services/actions/archive_helper.h"
#include "services/engine/rule_engine.h"
#include "services/protection/watchdog_service.h"
#include "support/process_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace quillmarsh {
namespace {

using test::awaitTask;
using test::TempFolder;

// Guards a folder with a watchdog rule, makes a symbolic link to it and tries to get in or out
// through that link at three levels: the watchdog's own check, whole rule runs by the engine, and
// single step handlers called directly. The rule runs and the steps are also judged by the disk,
// with a listing of the guarded folder taken before and compared after. The store and the
// WatchdogService instance are shared by the whole test program, so the fixture saves its rule and
// drops the cached rules before a test starts.
const QString kUser = QStringLiteral("u1");

// The shared store the steps' own protection check reads, opened once per test program.
Store &sharedStore() {
    return test::processServices().database().store();
}

class ProtectionThroughLinksTest : public test::FileStepFixture {
protected:
    ProtectionThroughLinksTest() {
        UserContext::instance().setCurrentUid(kUser);
        Rule rule;
        // The temporary path makes the uuid differ between tests, so a rule saved earlier in the
        // shared store is not mistaken for this one.
        rule.uuid = QStringLiteral("protect-vault-") + tmp.path();
        rule.kind = RuleKind::watchdog;
        rule.uid = kUser;
        rule.target = vault;
        rule.watchdogType = WatchdogType::dir;
        LibraryRepository(sharedStore()).saveWatchdogRule(rule);
        // Must follow the save: rules cached by an earlier test would not include this folder.
        WatchdogService::instance().invalidateCache();
        installBuiltInStepHandlers(executor);
        engine.activate();
        // Until here the member "link" is only a path; the vault it points to was made by the
        // member initialisers.
        EXPECT_TRUE(QFile::link(vault, link));
    }

    // Everything inside the blacklisted folder, to prove nothing there changed.
    QStringList vaultContent() const {
        QStringList found;
        for (QDirIterator it(vault, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            found << it.next();
        }
        // QDirIterator promises no order, so two listings compare reliably only once sorted. They
        // hold paths, not file contents.
        found.sort();
        return found;
    }

    Rule moveRule(const QStringList &sources, const QString &destination) {
        Rule rule;
        rule.uuid = QStringLiteral("move");
        rule.name = QStringLiteral("move");
        rule.uid = kUser;
        rule.sourceDirs = sources;
        ActionItem move;
        move.type = ActionType::moveFile;
        move.destination = destination;
        rule.actions = {move};
        return rule;
    }

    // Has to stay the first member, because the vault and link initialisers below use it and
    // members are initialised in the order of declaration.
    TempFolder &tmp = dir;
    QString vault = tmp.mkdir(QStringLiteral("vault"));
    QString link = tmp.file(QStringLiteral("vault-link"));
    RuleEngine engine{sharedStore(), executor, WatchdogService::instance()};
};

TEST_F(ProtectionThroughLinksTest, CheckBlocksTheLinkedPlaceAndWhatLiesBelowIt) {
    WatchdogService &watchdog = WatchdogService::instance();
    // The check answers at once instead of returning a task, so the rules are loaded beforehand.
    awaitTask(watchdog.ensureLoaded());
    // In the last path neither "new" nor the folders below it exist, so the link must be followed
    // even when the rest of the path cannot be.
    for (const QString &path : {link, link + u"/a.pdf"_qs, link + u"/new/deeper/x"_qs}) {
        EXPECT_FALSE(watchdog.check(path).allowed) << path.toStdString();
    }
    // A link to the link, and a relative spelling from inside the test folder.
    const QString twice = tmp.file(QStringLiteral("twice"));
    // Two hops are needed here: "twice" leads to "vault-link", which leads to the vault.
    ASSERT_TRUE(QFile::link(link, twice));
    EXPECT_FALSE(watchdog.check(twice + u"/x"_qs).allowed);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    EXPECT_FALSE(watchdog.check(QStringLiteral("vault-link/x")).allowed);
    // The current directory belongs to the whole process, so it is put back before anything else
    // runs.
    QDir::setCurrent(previous);
    // A dangling link whose target would be created inside the vault.
    const QString dangling = tmp.file(QStringLiteral("dangling.pdf"));
    // The target does not exist, so an existence test on the link answers no, yet writing through
    // it would create "made.pdf" in the vault.
    ASSERT_TRUE(QFile::link(vault + u"/made.pdf"_qs, dangling));
    EXPECT_FALSE(watchdog.check(dangling).allowed);
    // The counterpart: a check that refused every path would fail here.
    EXPECT_TRUE(watchdog.check(tmp.file(QStringLiteral("elsewhere/x"))).allowed);
}

TEST_F(ProtectionThroughLinksTest, RuleRunsNeitherTakeFromNorPutIntoTheLinkedFolder) {
    tmp.write(QStringLiteral("vault/inside.pdf"), "secret");
    const QString in = tmp.mkdir(QStringLiteral("in"));
    tmp.write(QStringLiteral("in/a.pdf"), "a");
    const QStringList before = vaultContent();

    // Source: a link to the vault, by a full scan and by a run on a named file.
    const Rule takeOut = moveRule({link}, tmp.file(QStringLiteral("out")));
    awaitTask(engine.executeFullScan(takeOut, kUser));
    const ProcessResult named = awaitTask(engine.executeRule(link + u"/inside.pdf"_qs, takeOut));
    EXPECT_FALSE(named.success);
    EXPECT_FALSE(QDir(tmp.file(QStringLiteral("out"))).exists());

    // Destination: a folder below the link, by a full scan of a harmless source.
    const Rule putIn = moveRule({in}, link + u"/x"_qs);
    // The scan's result is not looked at; the file still in "in" and the unchanged listing are the
    // evidence.
    awaitTask(engine.executeFullScan(putIn, kUser));
    EXPECT_TRUE(QFile::exists(tmp.file(QStringLiteral("in/a.pdf"))));
    EXPECT_EQ(vaultContent(), before);
}

// The handlers are called without the engine, so the refusal has to come from each step's own
// check.
TEST_F(ProtectionThroughLinksTest, StepsRefuseOutputsThroughTheLink) {
    const QString inside = tmp.write(QStringLiteral("vault/inside.pdf"), "secret");
    const QString emptySub = tmp.mkdir(QStringLiteral("vault/empty"));
    const QString free = tmp.write(QStringLiteral("free/a.pdf"), "a");
    const QString archive = tmp.file(QStringLiteral("free/pack.zip"));
    {
        platform::ZipWriter writer(archive);
        writer.addFile(free, QStringLiteral("a.pdf"));
        writer.close();
    }
    const QStringList before = vaultContent();
    MiscHandlerMixin misc(executor);
    DeleteCompressHandlerMixin compress(executor);
    UnzipHandlerMixin unzip(ArchiveHelper::instance());
    // Matching this text tells a refusal by the watchdog from another failure, such as a file that
    // is not found.
    const QString blocked = QStringLiteral("Watchdog blocked");

    ActionItem rename;
    rename.type = ActionType::renameFile;
    rename.renameTemplate = QStringLiteral("renamed");
    EXPECT_TRUE(failureOf(misc.handleRename(request(link + u"/inside.pdf"_qs, rename))).contains(blocked));

    ActionItem zip;
    zip.type = ActionType::compress;
    EXPECT_TRUE(failureOf(compress.handleCompress(request(link + u"/inside.pdf"_qs, zip))).contains(blocked));

    ActionItem extract;
    extract.type = ActionType::unzip;
    // The archive lies outside the vault, so only the output folder can be the reason for the
    // refusal. The same holds for the folder creation below.
    extract.destination = link;
    extract.params = QStringLiteral(R"({"targetMode":"custom"})");
    EXPECT_TRUE(failureOf(unzip.handleUnzip(request(archive, extract))).contains(blocked));

    ActionItem create;
    create.type = ActionType::createDir;
    create.params = QStringLiteral(R"({"basePath":"%1","folderName":"made"})").arg(link);
    EXPECT_TRUE(failureOf(misc.handleCreateDir(request(free, create))).contains(blocked));

    ActionItem vacuum;
    vacuum.type = ActionType::vacuumDir;
    vacuum.destination = link;
    // No failure is demanded from this step. What counts is that the empty folder inside the vault
    // is still there at the end.
    awaitTask(misc.handleVacuum(request(free, vacuum)));

    // Delivers events that are still queued, so that a change they cause shows in the comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(vaultContent(), before);
    EXPECT_TRUE(QDir(emptySub).exists());
    EXPECT_TRUE(QFile::exists(inside));
}

} // namespace
} // namespace quillmarsh
