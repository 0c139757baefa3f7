/*
 * Checks what WatchdogService blocks, lets through and records, using rules kept in a real store.
 * A test writes rules to the store, loads them into the service and then asks for a verdict; a
 * rule written after the load counts only once a later load has read it. The root and the
 * configuration folders of a home are protected even when no rules are loaded. A block is recorded
 * by a queued write, so the event loop must run before the record can be read. The later tests
 * hold the verdicts for opened folders and removed files to the answer the plain path gets.
 */
#include "services/protection/watchdog_service.h"

#include "core/user_context.h"
#include "data/store_fixture.h"
#include "platform/opened_folder.h"
#include "platform/path_rules.h"
#include "platform/real_location.h"
#include "services/conditions/file_handle.h"
#include "services/protection/watchdog_matcher.h"
#include "support/await_task.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <stdexcept>

namespace quillmarsh {
namespace {

// No rule is needed to block this path, as it lies inside a home's .config. Its capitals show
// whether a record keeps the path as given or in its normal form.
const QString kConfigFile = QStringLiteral("/home/ann/.config/App/x.txt");
const QString kAnn = QStringLiteral("41");
const QString kBob = QStringLiteral("42");

// The protection check over a real store in its own data folder, with a clock the test moves.
class WatchdogServiceTest : public ::testing::Test {
protected:
    // The current user is shared by the whole process, so each test sets it and TearDown resets
    // it; otherwise it would leak into the next test.
    void SetUp() override { UserContext::instance().setCurrentUid(kAnn); }
    void TearDown() override {
        UserContext::instance().reset();
        for (const QString &folder : madeConfigFolders) {
            QDir(folder).removeRecursively();
        }
    }

    // A configuration folder of the home, removed again after the test.
    QString makeConfigFolder(const QString &name) {
        // This has to be the real home: the configuration protection goes by where homes are, so a
        // temporary folder would not trigger it.
        const QString folder = QDir::homePath() + QStringLiteral("/.config/") + name;
        QDir().mkpath(folder);
        // Noted at once, so that TearDown removes the folder even when an assertion ends the test
        // early.
        madeConfigFolders.append(folder);
        return folder;
    }

    // A rule of the current user, or a system rule without owner; stored rules of equal level
    // read back newest first, so each one is made a second older than the one before.
    Rule addRule(WatchdogNature nature, WatchdogType type, const QString &target,
                 std::optional<QString> description = std::nullopt, bool enabled = true,
                 WatchdogLevel level = WatchdogLevel::user) {
        Rule rule = test::makeRule(QStringLiteral("rule-%1").arg(++added),
                                   level == WatchdogLevel::user ? std::optional(UserContext::instance().uid())
                                                                : std::nullopt,
                                   RuleKind::watchdog);
        rule.name.clear();
        rule.watchdogNature = nature;
        rule.watchdogType = type;
        rule.watchdogLevel = level;
        rule.target = target;
        rule.description = std::move(description);
        rule.isEnabled = enabled;
        // The counter was raised above, so the first rule is dated one second back, the second
        // two, and so on. The rule added first is therefore the newest and is read back first
        // among its level.
        rule.createdAt = DateTime::now().addSecs(-added);
        // This changes the store only. The service keeps answering from the rules it already holds
        // until its next load.
        store.store().write([&] { store.store().rules().put(rule); });
        return rule;
    }

    void load() { test::awaitTask(service.ensureLoaded()); }
    // Without the invalidation a load inside the cache time would keep the rules already held.
    void reload() {
        service.invalidateCache();
        load();
    }

    // The intercept records, once the queued writes have run.
    QList<OperationLog> intercepts() {
        QCoreApplication::processEvents();
        return store.store().operationLogs().select();
    }

    // Takes a table away from the store (and back), so that reads or writes of it fail.
    void hideTable(const char *table, bool hidden) {
        // Hiding "Rule" renames it to "Rule_away", and passing false renames it back, so a call
        // with false needs an earlier one with true.
        const std::string from = hidden ? table : std::string(table) + "_away";
        const std::string to = hidden ? std::string(table) + "_away" : table;
        store.store().connection().exec("ALTER TABLE \"" + from + "\" RENAME TO \"" + to + "\"");
    }

    // The order of these members matters: the service is built last from the store and the clock,
    // and is destroyed before either of them.
    test::OpenStore store;
    int added = 0;
    QStringList madeConfigFolders;
    DateTime now = DateTime::now();
    // The clock is read through this on each call, so assigning to now moves time for the service
    // without any waiting.
    WatchdogService service{store.db, [this] { return now; }};
};

TEST_F(WatchdogServiceTest, RootIsBlockedEvenWhenAWhitelistNamesIt) {
    addRule(WatchdogNature::whitelist, WatchdogType::dir, QStringLiteral("/"));
    // "*" fits any base name, so if rules were asked first, a whitelist might open the root. The
    // root is refused before the rules are consulted.
    addRule(WatchdogNature::whitelist, WatchdogType::file, QStringLiteral("*"));
    load();
    for (const char *root : {"/", "", "  ", "//"}) {
        const WatchdogCheckResult answer = service.check(QString::fromUtf8(root));
        EXPECT_EQ(answer, WatchdogCheckResult::blocked(QStringLiteral("根路径禁止操作"))) << root;
    }
    EXPECT_TRUE(service.check(QStringLiteral("/data")).allowed);
}

// The system reads a path only up to U+0000: such a path is refused whatever it reads as after it,
// even where a whitelist names the place it would reach.
TEST_F(WatchdogServiceTest, APathHoldingANulIsBlockedEvenUnderAWhitelist) {
    addRule(WatchdogNature::blacklist, WatchdogType::dir, QStringLiteral("/data/secret"));
    addRule(WatchdogNature::whitelist, WatchdogType::dir, QStringLiteral("/data/out"));
    load();
    // Read as text, the first ".." cancels "sub" with its NUL and the second cancels "secret",
    // which leaves the whitelisted /data/out/a.txt. The system would stop at the NUL and reach
    // /data/secret/sub instead.
    const QString sneaking = QStringLiteral("/data/secret/sub") + QChar(u'\0') + QStringLiteral("/../../out/a.txt");
    const WatchdogCheckResult answer = service.check(sneaking);
    EXPECT_FALSE(answer.allowed);
    EXPECT_FALSE(answer.whitelisted);
    // The same place written plainly passes, so it was the NUL that caused the refusal.
    EXPECT_TRUE(service.check(QStringLiteral("/data/out/a.txt")).allowed);
}

TEST_F(WatchdogServiceTest, ConfigFolderOfAHomeIsBlockedOnceRecordedAndAWhitelistLetsItThrough) {
    load();
    const WatchdogCheckResult blocked = service.check(kConfigFile);
    EXPECT_EQ(blocked, WatchdogCheckResult::blocked(QStringLiteral("AppData 目录受保护")));
    // The record is written after the check has answered, not during it.
    EXPECT_EQ(store.store().operationLogs().count(), 0);

    const QList<OperationLog> records = intercepts();
    ASSERT_EQ(records.size(), 1);
    const OperationLog &record = records.first();
    EXPECT_EQ(record.uid, kAnn);
    // The time comes from the test's clock, not the real one, so it can be compared exactly.
    EXPECT_EQ(record.timestamp, now);
    // No stored rule stands behind a fixed protection, so the record carries this fixed name in
    // place of a rule's.
    EXPECT_EQ(record.ruleName, QStringLiteral("系统防护"));
    EXPECT_EQ(record.ruleUuid, QString());
    EXPECT_EQ(record.actionType, ActionType::intercept);
    // The path is recorded as the caller wrote it, capitals included, although the check compares
    // it in lower case.
    EXPECT_EQ(record.sourcePath, kConfigFile);
    EXPECT_EQ(record.targetPath, std::nullopt);
    EXPECT_FALSE(record.success);
    EXPECT_FALSE(record.undone);
    EXPECT_EQ(record.errorMessage, QStringLiteral("AppData 目录受保护"));
    EXPECT_EQ(record.message, QStringLiteral("防护规则拦截: AppData 目录受保护"));
    EXPECT_EQ(record.undoMeta, std::nullopt);

    // The folder itself is not inside it.
    EXPECT_EQ(service.check(QStringLiteral("/home/ann/.config")), WatchdogCheckResult::allowedResult());

    // The target says "app" and the path "App"; they meet because both are compared in normal
    // form.
    const Rule whitelist = addRule(WatchdogNature::whitelist, WatchdogType::dir,
                                   QStringLiteral("/home/ann/.config/app"), QStringLiteral("my app"));
    reload();
    const WatchdogCheckResult let = service.check(kConfigFile);
    EXPECT_TRUE(let.allowed);
    // This flag tells a path let through by a rule from one that no rule concerned, as allowed is
    // true for both.
    EXPECT_TRUE(let.whitelisted);
    EXPECT_EQ(let.reason, QStringLiteral("白名单规则放行: my app"));
    EXPECT_EQ(let.rule, whitelist);
    // Still the one record from the first check: neither the plain pass nor the whitelisted one
    // added any.
    EXPECT_EQ(intercepts().size(), 1);
}

TEST_F(WatchdogServiceTest, FolderRuleCoversTheFolderAndItsContentOnly) {
    const Rule rule = addRule(WatchdogNature::blacklist, WatchdogType::dir, QStringLiteral("/data"));
    load();
    const WatchdogCheckResult blocked = service.check(QStringLiteral("/data/x"));
    // Without a description the reason names the target.
    EXPECT_EQ(blocked, WatchdogCheckResult::blocked(QStringLiteral("黑名单规则拦截: /data"), rule));
    // The folder itself is covered as well as its content, and case does not matter.
    EXPECT_FALSE(service.check(QStringLiteral("/DATA")).allowed);
    EXPECT_EQ(service.check(QStringLiteral("/data2/x")), WatchdogCheckResult::allowedResult());
}

TEST_F(WatchdogServiceTest, FileRulesMatchTheBaseNameByWildcard) {
    addRule(WatchdogNature::blacklist, WatchdogType::file, QStringLiteral("*.TMP"));
    addRule(WatchdogNature::blacklist, WatchdogType::file, QStringLiteral("?.txt"));
    load();
    EXPECT_FALSE(service.check(QStringLiteral("/d/x/report.tmp")).allowed);
    EXPECT_FALSE(service.check(QStringLiteral("/d/a.txt")).allowed);
    EXPECT_TRUE(service.check(QStringLiteral("/d/ab.txt")).allowed);
    // Here ".tmp" ends a folder's name. A pattern without a slash is tried on the last part of the
    // path alone.
    EXPECT_TRUE(service.check(QStringLiteral("/d/x.tmp/report.pdf")).allowed);
}

// A switched-off whitelist must not open the configuration folder, and a switched-off blacklist
// must not close /data.
TEST_F(WatchdogServiceTest, DisabledRulesAreIgnoredWhateverTheirNature) {
    addRule(WatchdogNature::whitelist, WatchdogType::dir, QStringLiteral("/home/ann/.config"), {}, false);
    addRule(WatchdogNature::blacklist, WatchdogType::dir, QStringLiteral("/data"), {}, false);
    load();
    EXPECT_EQ(service.check(kConfigFile).reason, QStringLiteral("AppData 目录受保护"));
    EXPECT_EQ(service.check(QStringLiteral("/data/x")), WatchdogCheckResult::allowedResult());
}

TEST_F(WatchdogServiceTest, WhitelistWinsAndTheFirstMatchingRuleInStoreOrderIsNamed) {
    addRule(WatchdogNature::blacklist, WatchdogType::dir, QStringLiteral("/data"), QStringLiteral("newer"));
    addRule(WatchdogNature::blacklist, WatchdogType::dir, QStringLiteral("/data/sub"),
            QStringLiteral("older"));
    addRule(WatchdogNature::blacklist, WatchdogType::file, QStringLiteral("*.txt"), QStringLiteral("system"),
            true, WatchdogLevel::system);
    const Rule keep = addRule(WatchdogNature::whitelist, WatchdogType::dir, QStringLiteral("/data/keep"));
    load();
    // Both /data and /data/sub cover this file. The more exact target has no priority; the newer
    // rule comes first in store order and is named.
    EXPECT_EQ(service.check(QStringLiteral("/data/sub/a.bin")).reason,
              QStringLiteral("黑名单规则拦截: newer"));
    // Three rules match now. The system rule is older than the other two, yet it is named, because
    // system rules are read before user rules.
    EXPECT_EQ(service.check(QStringLiteral("/data/sub/a.txt")).reason,
              QStringLiteral("黑名单规则拦截: system"));
    // The whitelist is the oldest rule here and two blacklists match the same file, but a
    // whitelist wins wherever it stands in the order.
    EXPECT_EQ(service.check(QStringLiteral("/data/keep/a.txt")),
              WatchdogCheckResult::whitelistedResult(keep));
    EXPECT_EQ(WatchdogCheckResult::whitelistedResult(keep).reason,
              QStringLiteral("白名单规则放行: /data/keep"));
}

TEST_F(WatchdogServiceTest, AnotherUsersRulesNeverDecideEvenBeforeTheReload) {
    addRule(WatchdogNature::whitelist, WatchdogType::dir, QStringLiteral("/home/ann/.config"));
    addRule(WatchdogNature::blacklist, WatchdogType::dir, QStringLiteral("/srv"), {}, true,
            WatchdogLevel::system);
    load();
    EXPECT_TRUE(service.check(kConfigFile).whitelisted);

    // No load follows the switch, so the service still holds Ann's rules. Her whitelist must stop
    // counting at once, while the system rule for /srv has no owner and goes on applying to Bob.
    UserContext::instance().setCurrentUid(kBob);
    EXPECT_EQ(service.check(kConfigFile).reason, QStringLiteral("AppData 目录受保护"));
    EXPECT_FALSE(service.check(QStringLiteral("/srv/x")).allowed);

    // Bob's own rules arrive with the next load, well inside the five minutes.
    addRule(WatchdogNature::blacklist, WatchdogType::dir, QStringLiteral("/data"));
    // The clock has not moved and nothing was invalidated: the change of user alone makes this
    // load read the store again.
    load();
    EXPECT_FALSE(service.check(QStringLiteral("/data/x")).allowed);
    EXPECT_EQ(service.check(kConfigFile).reason, QStringLiteral("AppData 目录受保护"));
}

TEST_F(WatchdogServiceTest, WithoutLoadedRulesOnlyTheFixedProtectionsApply) {
    addRule(WatchdogNature::blacklist, WatchdogType::dir, QStringLiteral("/data"));
    // The rule is already in the store but was never loaded. check does not load rules itself, so
    // callers have to run ensureLoaded first.
    EXPECT_TRUE(service.check(QStringLiteral("/data/x")).allowed);
    EXPECT_FALSE(service.check(kConfigFile).allowed);
    EXPECT_FALSE(service.check(QStringLiteral("/")).allowed);

    hideTable("Rule", true);
    // With its table gone the load fails. The service is left with no rules but still answers, and
    // the fixed protections hold.
    load();
    EXPECT_TRUE(service.check(QStringLiteral("/data/x")).allowed);
    EXPECT_FALSE(service.check(kConfigFile).allowed);
}

TEST_F(WatchdogServiceTest, RulesAreCachedForFiveMinutesUnlessInvalidated) {
    load();
    addRule(WatchdogNature::blacklist, WatchdogType::dir, QStringLiteral("/data"));
    // One second short of the limit the load is answered from the cache, so the new rule stays
    // unseen.
    now = now.addSecs(WatchdogService::kRuleCacheSeconds - 1);
    load();
    EXPECT_TRUE(service.check(QStringLiteral("/data/x")).allowed);

    // Now the age equals the limit exactly, which already counts as expired.
    now = now.addSecs(1);
    load();
    EXPECT_FALSE(service.check(QStringLiteral("/data/x")).allowed);

    addRule(WatchdogNature::whitelist, WatchdogType::dir, QStringLiteral("/data/x"));
    // The clock stands still here, so only the invalidation can bring the whitelist in.
    reload();
    EXPECT_TRUE(service.check(QStringLiteral("/data/x")).whitelisted);
}

TEST_F(WatchdogServiceTest, AFailedLoadKeepsThePreviousRulesAndRetriesNextTime) {
    addRule(WatchdogNature::blacklist, WatchdogType::dir, QStringLiteral("/data"));
    load();
    addRule(WatchdogNature::whitelist, WatchdogType::dir, QStringLiteral("/data/x"));
    hideTable("Rule", true);
    reload();
    // Being blocked proves two things: the old blacklist survived the failed load, since an
    // emptied list would allow the path, and the new whitelist was not read.
    EXPECT_FALSE(service.check(QStringLiteral("/data/x")).allowed);

    // No new load time was taken, so the next call loads without another invalidation.
    hideTable("Rule", false);
    load();
    EXPECT_TRUE(service.check(QStringLiteral("/data/x")).whitelisted);
}

TEST_F(WatchdogServiceTest, TheHundredAndFirstPatternDropsTheFirstCompiled) {
    // Patterns that need an expression ("*" and a literal end is compared without one).
    for (int i = 0; i <= WildcardCache::kCapacity; ++i) {
        addRule(WatchdogNature::blacklist, WatchdogType::file, QStringLiteral("?*.e%1").arg(i));
    }
    load();
    // A name that matches nothing makes the check try every pattern, so all of them get compiled
    // by this one call.
    EXPECT_TRUE(service.check(QStringLiteral("/d/plain.txt")).allowed);
    EXPECT_EQ(service.patternCache().size(), WildcardCache::kCapacity);
    EXPECT_FALSE(service.patternCache().contains(QStringLiteral("?*.e0")));
    EXPECT_TRUE(service.patternCache().contains(QStringLiteral("?*.e1")));
    EXPECT_TRUE(service.patternCache().contains(QStringLiteral("?*.e100")));
}

TEST_F(WatchdogServiceTest, TargetsAreTrimmedAndFileTargetsMayListSeveralPatterns) {
    addRule(WatchdogNature::blacklist, WatchdogType::dir, QStringLiteral("  /data/ "));
    // The list acts as two patterns: setup.exe meets the first, run.bat the second with case
    // ignored, and run.sh neither.
    addRule(WatchdogNature::blacklist, WatchdogType::file, QStringLiteral(".exe, .BAT"));
    load();
    EXPECT_FALSE(service.check(QStringLiteral("/data/x")).allowed);
    EXPECT_TRUE(service.check(QStringLiteral("/data2/x")).allowed);
    EXPECT_FALSE(service.check(QStringLiteral("/d/setup.exe")).allowed);
    EXPECT_FALSE(service.check(QStringLiteral("/d/run.bat")).allowed);
    EXPECT_TRUE(service.check(QStringLiteral("/d/run.sh")).allowed);
}

TEST_F(WatchdogServiceTest, APathKeepsBeingBlockedButIsRecordedOncePerMinute) {
    load();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(service.check(kConfigFile).allowed);
    }
    // The same path however written.
    EXPECT_FALSE(service.check(QStringLiteral(" /home/ann/.CONFIG/app/x.txt")).allowed);
    EXPECT_FALSE(service.check(QStringLiteral("/")).allowed);
    // Four checks of the configuration file share one record, however it was written, and the root
    // as a different path adds the second.
    EXPECT_EQ(intercepts().size(), 2);
    // Each user's run log gets its own record.
    UserContext::instance().setCurrentUid(kBob);
    service.check(kConfigFile);
    // Ann has to be current again, because the quiet time measured below is the one of her own
    // record.
    UserContext::instance().setCurrentUid(kAnn);
    EXPECT_EQ(intercepts().size(), 3);

    now = now.addSecs(WatchdogService::kInterceptQuietSeconds - 1);
    service.check(kConfigFile);
    EXPECT_EQ(intercepts().size(), 3);
    // The quiet time runs from the last record, not the last check: the blocked check a second ago
    // did not restart it, so this one is recorded again.
    now = now.addSecs(1);
    service.check(kConfigFile);
    EXPECT_EQ(intercepts().size(), 4);
}

TEST_F(WatchdogServiceTest, AFailedRecordDoesNotChangeTheAnswer) {
    hideTable("OperationLog", true);
    EXPECT_EQ(service.check(kConfigFile).reason, QStringLiteral("AppData 目录受保护"));
    // The queued write has to run while the table is away. If it were left waiting, it would
    // succeed once the table is back and nothing would have failed.
    QCoreApplication::processEvents();
    hideTable("OperationLog", false);
    // A record that could not be written is dropped; it is not tried again when the table returns.
    EXPECT_TRUE(intercepts().isEmpty());
}

// The files of an opened folder get, through the folder's verdict, exactly the answer each gets
// on its own: folder rules on the folder, on a file in it and on where a link to the folder
// leads, file rules on each name (whitelist ones too), the configuration folders, a file swapped
// for a link. Each blocked file leaves its intercept record.
TEST_F(WatchdogServiceTest, AnOpenedFoldersFilesGetTheAnswerEachGetsOnItsOwn) {
    test::TempFolder tmp;
    const QString config = makeConfigFolder(QStringLiteral("OpenedFolderTest"));
    const QString vault = tmp.mkdir("Vault");
    addRule(WatchdogNature::blacklist, WatchdogType::dir, vault);
    // The target is a whole folder that has not been created yet; it comes into being when the
    // case files are written below.
    addRule(WatchdogNature::blacklist, WatchdogType::dir, tmp.file("Locked"));
    // A folder rule whose target lies in the folder, beside a file it does not cover.
    addRule(WatchdogNature::blacklist, WatchdogType::dir, tmp.file("Mixed/direct.pdf"));
    addRule(WatchdogNature::blacklist, WatchdogType::file, QStringLiteral("*.tmp"));
    // With a slash in it the pattern is tried on the whole path, so the folder counts too. It fits
    // In/slash1.pdf although the pattern writes "in" in lower case.
    addRule(WatchdogNature::blacklist, WatchdogType::file, QStringLiteral("*/in/slash*.pdf"));
    // This must win over "*.tmp", which is what the keep.tmp case shows.
    addRule(WatchdogNature::whitelist, WatchdogType::file, QStringLiteral("keep.*"));
    // A file reached through Link really lies in Vault, so the rule on Vault must block it
    // although the path never mentions that folder.
    ASSERT_TRUE(QFile::link(vault, tmp.file("Link")));
    tmp.write("Vault/v.pdf");
    // Written directly, because the helper of the temporary folder takes paths relative to that
    // folder and this one is in the home.
    QFile(config + QStringLiteral("/c.pdf")).open(QIODevice::WriteOnly);
    const struct Case {
        QString folder;
        QString name;
        bool allowed;
    } cases[] = {
        {tmp.file("In"), "a.pdf", true},        {tmp.file("Mixed"), "direct.pdf", false},
        {tmp.file("Mixed"), "a.pdf", true},     {tmp.file("In"), "x.tmp", false},
        {tmp.file("In"), "slash1.pdf", false},  {tmp.file("In"), "keep.pdf", true},
        {tmp.file("Link"), "v.pdf", false},     {tmp.file("In"), "keep.tmp", true},
        {tmp.file("Locked"), "a.pdf", false},   {config, "c.pdf", false},
        {tmp.file("In"), "swapped.pdf", false},
    };
    for (const Case &each : cases) {
        // These two already have their file: one was made in the configuration folder, the other
        // is seen through the link into Vault.
        if (each.folder != config && each.folder != tmp.file("Link")) {
            tmp.write(QDir(tmp.path()).relativeFilePath(each.folder) + u'/' + each.name);
        }
    }
    // The file is first written like the others and then replaced by a link into Vault. Nothing in
    // its folder or its name is blocked, only the place it leads to.
    QFile::remove(tmp.file("In/swapped.pdf"));
    ASSERT_TRUE(QFile::link(tmp.file("Vault/v.pdf"), tmp.file("In/swapped.pdf")));
    load();

    for (const Case &each : cases) {
        const QString path = each.folder + u'/' + each.name;
        const std::optional<platform::OpenedFolder> folder = platform::OpenedFolder::open(each.folder);
        ASSERT_TRUE(folder) << path.toStdString();
        const WatchdogCheckResult answer = service.check(FileHandle(path), *folder);
        EXPECT_EQ(answer.allowed, each.allowed) << path.toStdString();
        // The whole results are compared, so the reason and the named rule have to agree as well,
        // not just the verdict.
        EXPECT_EQ(answer, service.check(path)) << path.toStdString();
    }
    for (const Case &each : cases) {
        const QString path = each.folder + u'/' + each.name;
        const auto records = intercepts();
        const qsizetype recorded =
            std::count_if(records.cbegin(), records.cend(), [&](const OperationLog &record) {
                return record.sourcePath == path && record.actionType == ActionType::intercept;
            });
        // Each blocked path was checked twice, once through the folder and once alone. The clock
        // did not move, so the second block falls in the quiet time and one record remains.
        EXPECT_EQ(recorded, each.allowed ? 0 : 1) << path.toStdString();
    }
}

// A path whose file the folder watcher saw go gets the answer the path gets on its own: by the
// folder's rules, the names' rules, a folder reached through a link, the configuration folders,
// a folder that went too, and a folder the watcher names through "..".
TEST_F(WatchdogServiceTest, ARemovedFilesPathGetsTheAnswerItGetsOnItsOwn) {
    test::TempFolder tmp;
    const QString vault = tmp.mkdir("Vault");
    addRule(WatchdogNature::blacklist, WatchdogType::dir, vault);
    addRule(WatchdogNature::blacklist, WatchdogType::file, QStringLiteral("*.tmp"));
    addRule(WatchdogNature::whitelist, WatchdogType::file, QStringLiteral("keep.*"));
    ASSERT_TRUE(QFile::link(vault, tmp.file("Link")));
    const QString config = makeConfigFolder(QStringLiteral("RemovedFileTest"));
    // None of these files is ever created. "x.tmp " is blocked because the closing space is
    // trimmed before "*.tmp" is tried, and "VAULT/b.pdf" because the rule ignores case, even
    // though no folder of that spelling exists.
    const struct Case {
        QString path;
        bool allowed;
    } cases[] = {
        {tmp.file("In/a.pdf"), true},    {tmp.file("In/x.tmp"), false},
        {tmp.file("In/keep.tmp"), true}, {tmp.file("Vault/a.pdf"), false},
        {tmp.file("Link/a.pdf"), false}, {config + QStringLiteral("/c.pdf"), false},
        {tmp.file("Gone/a.pdf"), true},  {tmp.file("In/../Vault/b.pdf"), false},
        {tmp.file("In/X.TMP"), false},   {tmp.file("In/KEEP.TMP"), true},
        {tmp.file("In/x.tmp "), false},  {tmp.file("In/Ä.TMP"), false},
        {tmp.file("Upper/Keep.Tmp"), true}, {tmp.file("VAULT/b.pdf"), false},
    };
    // In, Upper, Vault and the configuration folder exist, but Gone does not, so one case has
    // neither its file nor its folder left.
    tmp.mkdir("In");
    tmp.mkdir("Upper");
    load();

    for (const Case &each : cases) {
        // Cut at the last slash with nothing tidied, so "In/../Vault" keeps its ".." just as the
        // watcher would report it.
        const QString folder = each.path.left(each.path.lastIndexOf(u'/'));
        // The file is gone and can no longer be resolved itself. Its folder's real location is
        // passed instead, which is how the link to Vault is still noticed.
        const WatchdogCheckResult answer =
            service.checkRemoved(each.path, platform::RealLocation::of(folder));
        EXPECT_EQ(answer.allowed, each.allowed) << each.path.toStdString();
        EXPECT_EQ(answer, service.check(each.path)) << each.path.toStdString();
    }
}

// The normal form of a file as the check takes it, joined from its folder's where the folder and
// the name are plain, equals the one made from its whole path: lone surrogates wherever they stand,
// the root, names a folder cannot simply be joined with.
TEST(FileHandleNormalForm, JoinedFromTheFoldersEqualsTheWholePaths) {
    // C++ has no literal for a lone surrogate.
    const QString lowAlone(QChar(0xde00)), highAlone(QChar(0xd800));
    // One folder ends in half a surrogate pair, so the join must give the same result as
    // normalising the whole text at once. The root differs in already ending with a slash.
    const QString folders[] = {QStringLiteral("/tmp/In"), QStringLiteral("/Tmp/MIXED case"),
                               QStringLiteral("/tmp/\u00c4rger"), QStringLiteral("/"), QStringLiteral("/A"),
                               QStringLiteral("/x") + highAlone};
    // Some names change more than the end of the path: ".." after /tmp/In gives /tmp and "." gives
    // /tmp/in. "x " loses its space at the end of the path, while " x" keeps its own behind the
    // slash.
    const QString names[] = {QStringLiteral("a.pdf"), QStringLiteral("A.PDF"), QStringLiteral(".hidden"),
                             QStringLiteral("."),     QStringLiteral(".."),    QStringLiteral("x "),
                             QStringLiteral(" x"),    QStringLiteral("\u00c4\u03a3.TXT"), QStringLiteral("..."),
                             lowAlone + u'x',         QStringLiteral("x") + highAlone,
                             QStringLiteral("\U0001F600.TXT")};
    for (const QString &folder : folders) {
        const QString folderNormalized = watchdog_matcher::normalizePath(folder);
        for (const QString &name : names) {
            const QString path = path_rules::join(folder, name);
            const FileHandle file(path);
            // Joining is tried only where the folder is plain; otherwise the file normalises its
            // whole path. Both ways have to end in the same text.
            const QString &taken = watchdog_matcher::isPlainFolder(folder)
                                       ? file.normalizedPathIn(folderNormalized, name)
                                       : file.normalizedPath();
            EXPECT_EQ(taken, watchdog_matcher::normalizePath(watchdog_matcher::absolutePath(path)))
                << path.toStdString();
        }
    }
    // Adding a slash and a name to the root would give "//a.pdf", so it must not count as a folder
    // to join with.
    EXPECT_FALSE(watchdog_matcher::isPlainFolder(QStringLiteral("/")));
}

TEST(WatchdogCheckResultTest, TextForm) {
    EXPECT_EQ(
        WatchdogCheckResult::blocked(QStringLiteral("根路径禁止操作")).toString(),
        QStringLiteral("WatchdogCheckResult(allowed: false, whitelisted: false, reason: 根路径禁止操作)"));
    // An answer without a reason prints the word null in its place, so a plain pass can be told
    // from one that carries a text.
    EXPECT_EQ(WatchdogCheckResult::allowedResult().toString(),
              QStringLiteral("WatchdogCheckResult(allowed: true, whitelisted: false, reason: null)"));
}

} // namespace
} // namespace quillmarsh
