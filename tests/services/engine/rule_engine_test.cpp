#include "services/engine/rule_engine.h"

#include "core/app_logger.h"
#include "core/crash_report_hook.h"
#include "core/user_context.h"
#include "data/repositories/intent_repository.h"
#include "data/repositories/library_repository.h"
#include "data/repositories/log_repository.h"
#include "data/repositories/rule_repository.h"
#include "data/services/database_service.h"
#include "data/services/store/database_error.h"
#include "data/store_fixture.h"
#include "platform/folder_listing.h"
#include "services/actions/action_executor.h"
#include "services/actions/misc_handler_mixin.h"
#include "services/actions/move_handler_mixin.h"
#include "services/protection/watchdog_service.h"
#include "support/await_task.h"
#include "support/file_tree.h"
#include "support/held_lock.h"
#include "support/host_process.h"
#include "support/private_mounts.h"
#include "support/repeated_clears.h"
#include "support/scan_meeting_a_change.h"
#include "support/test_environment.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace quillmarsh {
namespace {

using test::TempFolder;

const QString kUser = QStringLiteral("u1");

bool exists(const QString &path) { return QFileInfo::exists(path); }

QCoro::Task<bool> allowedBy(WatchdogService *watchdog, QString path) {
    co_await watchdog->ensureLoaded();
    co_return watchdog->check(path).allowed;
}

class RuleEngineTest : public ::testing::Test {
protected:
    RuleEngineTest() {
        UserContext::instance().setCurrentUid(kUser);
        executor.addHandlerGroup(std::make_unique<MoveHandlerMixin>(
            executor, [this](QString path) { return allowedBy(&watchdog, std::move(path)); }));
        engine.activate();
    }

    // An enabled rule of the user moving files of one extension from the sources to destination.
    Rule saveMoveRule(const QString &name, const QStringList &sources, const QString &destination,
                      int64_t priority = 0, QList<RuleTriggerType> triggers = {RuleTriggerType::onCreated}) {
        Rule rule = test::makeRule(name, kUser);
        rule.priority = priority;
        rule.triggers = triggers;
        rule.sourceDirs = sources;
        ConditionItem pdf;
        pdf.type = ConditionType::extensionFilter;
        pdf.value = QStringLiteral("pdf");
        rule.conditions = {pdf};
        ActionItem move;
        move.destination = destination;
        rule.actions = {move};
        RuleRepository(db().store()).saveRule(rule);
        return rule;
    }

    void protect(const QString &target, WatchdogType type = WatchdogType::dir) {
        Rule rule;
        rule.uuid = QStringLiteral("protect-") + target;
        rule.kind = RuleKind::watchdog;
        rule.uid = kUser;
        rule.target = target;
        rule.watchdogType = type;
        LibraryRepository(db().store()).saveWatchdogRule(rule);
        watchdog.invalidateCache();
    }

    void process(const QString &path, RuleTriggerType trigger = RuleTriggerType::onCreated) {
        test::awaitTask(engine.process(path, trigger, kUser));
        // Intercept records are written from the event loop.
        QCoreApplication::processEvents();
    }

    QList<OperationLog> logs() { return LogRepository(db().store()).getLogs(100, kUser); }
    DatabaseService &db() { return own.db; }

    TempFolder tmp;
    test::OpenStore own;
    DateTime now = DateTime::now();
    WatchdogService watchdog{own.db, [this] { return now; }};
    ActionExecutor executor{[this] { return now; }};
    RuleEngine engine{own.db.store(), executor, watchdog, [this] { return now; }};
    QString in = tmp.mkdir(QStringLiteral("In"));
    QString out = tmp.file(QStringLiteral("Out"));
    // The paths the journalled engine's moves asked the protection check about.
    QStringList checked;

    // The engine over an executor whose moves keep a journal, as the program builds it: a scan's
    // same-volume moves run in batches.
    struct JournalledEngine {
        explicit JournalledEngine(RuleEngineTest &test)
            : intents(test.db().store()), executor([&test] { return test.now; }),
              engine(test.db().store(), executor, test.watchdog, [&test] { return test.now; }) {
            executor.addHandlerGroup(std::make_unique<MoveHandlerMixin>(
                executor,
                [&test](QString path) {
                    test.checked.append(path);
                    return allowedBy(&test.watchdog, std::move(path));
                },
                MoveHandlerMixin::CopyFunction(), &intents,
                [&test] { return test.watchdog.stampInForce()->value(); }));
        }

        IntentRepository intents;
        ActionExecutor executor;
        RuleEngine engine;
    };
};

TEST_F(RuleEngineTest, GuardsStopEventsInTheirOrder) {
    saveMoveRule(QStringLiteral("r"), {in}, out);

    // Inactive: nothing happens, not even a fuse record.
    engine.deactivate();
    const QString a = tmp.write(QStringLiteral("In/a.pdf"));
    process(a);
    EXPECT_TRUE(exists(a));
    engine.activate();

    // System files never reach the rules.
    tmp.write(QStringLiteral("In/desktop.ini"));
    process(tmp.file(QStringLiteral("In/desktop.ini")));
    EXPECT_TRUE(exists(tmp.file(QStringLiteral("In/desktop.ini"))));

    // A path handled successfully 2 s ago is suppressed by the fuse before the undo cooldown is
    // looked at; 6 s later the cooldown is what stops it.
    process(a);
    ASSERT_TRUE(exists(out + QStringLiteral("/a.pdf")));
    tmp.write(QStringLiteral("In/a.pdf"));
    engine.recordUndoFingerprint(a);
    now = now.addSecs(2);
    process(a);
    EXPECT_EQ(engine.engineFuseLogCount(), 1u);
    EXPECT_TRUE(exists(a));
    now = now.addSecs(4);
    process(a);
    EXPECT_EQ(engine.engineFuseLogCount(), 1u);
    EXPECT_TRUE(exists(a));

    // The cooldown comes before the protection check: no intercept record while it holds.
    protect(in);
    process(a);
    EXPECT_TRUE(logs().size() == 1 && logs()[0].actionType == ActionType::moveFile);

    // Once the cooldown is over the protection check blocks it and leaves its record.
    now = now.addSecs(31 * 60);
    engine.cleanUp();
    EXPECT_EQ(engine.undoCooldownCount(), 0u);
    EXPECT_EQ(engine.engineFingerprintCount(), 0u);
    process(a);
    EXPECT_TRUE(exists(a));
    EXPECT_EQ(logs().first().actionType, ActionType::intercept);

    // A report that no rule takes (a deletion, for a rule of new files) is not checked, so it
    // leaves no record; the same file's report that the rule takes is blocked with its record.
    const QString b = tmp.write(QStringLiteral("In/b.pdf"));
    const qsizetype recorded = logs().size();
    process(b, RuleTriggerType::onDeleted);
    EXPECT_EQ(logs().size(), recorded);
    process(b);
    EXPECT_TRUE(exists(b));
    EXPECT_EQ(logs().size(), recorded + 1);
    EXPECT_EQ(logs().first().sourcePath, b);
}

TEST_F(RuleEngineTest, FuseExpiresAfterFiveSecondsAndDeactivateForgetsEverything) {
    saveMoveRule(QStringLiteral("r"), {in}, out);
    const QString a = tmp.write(QStringLiteral("In/a.pdf"));
    process(a);
    tmp.write(QStringLiteral("In/a.pdf"));
    now = now.addSecs(6);
    process(a);
    // The second file of the same name is moved beside the first under the next free number.
    EXPECT_TRUE(test::treeIs(in, {}));
    EXPECT_TRUE(test::treeIs(out, {{"a.pdf", test::file()}, {"a(1).pdf", test::file()}}));

    engine.recordUndoFingerprint(a);
    engine.deactivate();
    EXPECT_EQ(engine.engineFingerprintCount(), 0u);
    EXPECT_EQ(engine.undoCooldownCount(), 0u);
}

struct SubfolderCase {
    const char *meta; // nullptr: no sourceDirsMeta
    bool direct;
    bool deeper;
};

class RuleEngineScopeTest : public RuleEngineTest, public ::testing::WithParamInterface<SubfolderCase> {};

TEST_P(RuleEngineScopeTest, SubfolderSettingDecidesWhatTheRuleTakes) {
    Rule rule = saveMoveRule(QStringLiteral("r"), {in}, out);
    if (GetParam().meta) {
        rule.sourceDirsMeta = QString::fromUtf8(GetParam().meta).arg(in);
        RuleRepository(db().store()).saveRule(rule);
    }
    const QString direct = tmp.write(QStringLiteral("In/a.pdf"));
    const QString deeper = tmp.write(QStringLiteral("In/sub/b.pdf"));
    process(direct);
    process(deeper);
    EXPECT_EQ(!exists(direct), GetParam().direct);
    EXPECT_EQ(!exists(deeper), GetParam().deeper);
}

INSTANTIATE_TEST_SUITE_P(Settings, RuleEngineScopeTest,
                         ::testing::Values(SubfolderCase{R"([{"path":"%1","includeSubfolders":false}])", true, false},
                                           SubfolderCase{R"([{"path":"%1","includeSubfolders":true}])", true, true},
                                           SubfolderCase{nullptr, true, true},
                                           SubfolderCase{R"([{"path":"%1","includeSubfolders":"x"}])", true, true}));

TEST_F(RuleEngineTest, DestinationsOfTheRuleAreNeverItsSources) {
    saveMoveRule(QStringLiteral("sorted"), {in}, in + QStringLiteral("/Sorted"));
    const QString sorted = tmp.write(QStringLiteral("In/Sorted/a.pdf"));
    process(sorted);
    EXPECT_TRUE(exists(sorted));
    EXPECT_FALSE(exists(in + QStringLiteral("/Sorted/Sorted")));

    const QString archive = tmp.write(QStringLiteral("Archive/2024/b.pdf"));
    saveMoveRule(QStringLiteral("by-year"), {}, tmp.file(QStringLiteral("archive/{Year}")), -1);
    process(archive);
    EXPECT_TRUE(exists(archive));
    EXPECT_TRUE(logs().isEmpty());
}

// A destination covers its folder and what lies below it, not a folder beside it whose name
// merely begins with the same letters: such a rule runs on every road.
TEST_F(RuleEngineTest, AFolderWhoseNameBeginsWithTheDestinationsIsNoOutputOfTheRule) {
    const QString inbox = tmp.mkdir(QStringLiteral("dst-inbox"));
    const QString dst = tmp.file(QStringLiteral("dst"));
    const Rule rule = saveMoveRule(QStringLiteral("inbox"), {inbox}, dst);
    process(tmp.write(QStringLiteral("dst-inbox/a.pdf")));
    EXPECT_TRUE(exists(dst + QStringLiteral("/a.pdf")));
    tmp.write(QStringLiteral("dst-inbox/b.pdf"));
    EXPECT_EQ(test::awaitTask(engine.executeFullScan(rule, kUser)),
              (FullScanResult{.executed = 1, .failed = 0, .matched = 1, .totalScanned = 1}));
    EXPECT_TRUE(exists(dst + QStringLiteral("/b.pdf")));
}

TEST_F(RuleEngineTest, OnlyTheFirstRuleByPriorityWhoseTriggerFitsRuns) {
    saveMoveRule(QStringLiteral("later"), {in}, tmp.file(QStringLiteral("Later")), 5,
                 {RuleTriggerType::onCreated, RuleTriggerType::onModified});
    saveMoveRule(QStringLiteral("first"), {in}, tmp.file(QStringLiteral("First")), 1);
    saveMoveRule(QStringLiteral("elsewhere"), {tmp.file(QStringLiteral("Other"))}, tmp.file(QStringLiteral("X")), 0,
                 {RuleTriggerType::onCreated, RuleTriggerType::onModified});

    process(tmp.write(QStringLiteral("In/a.pdf")), RuleTriggerType::onCreated);
    EXPECT_TRUE(exists(tmp.file(QStringLiteral("First/a.pdf"))));
    EXPECT_FALSE(exists(tmp.file(QStringLiteral("Later"))));

    // "first" answers creations only, so a modification goes to "later".
    process(tmp.write(QStringLiteral("In/b.pdf")), RuleTriggerType::onModified);
    EXPECT_TRUE(exists(tmp.file(QStringLiteral("Later/b.pdf"))));

    // The record of the chain carries the user of the event.
    const QList<OperationLog> records = logs();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].ruleName, QStringLiteral("later"));
    EXPECT_EQ(records[1].uid, kUser);
}

// Most rules answer an event at once; one whose leaf reads the file's content, or whose tree
// joins groups, is awaited, and the order by priority holds across both kinds.
TEST_F(RuleEngineTest, RulesThatReadTheFileOrJoinGroupsKeepThePriorityOrder) {
    Rule reads = saveMoveRule(QStringLiteral("reads"), {in}, tmp.file(QStringLiteral("Secret")), 0);
    ConditionItem secret;
    secret.type = ConditionType::contentKeywordMatch;
    secret.operator_ = ConditionOperator::contains;
    secret.value = QStringLiteral("secret");
    reads.conditions.append(secret);
    RuleRepository(db().store()).saveRule(reads);
    Rule grouped = saveMoveRule(QStringLiteral("grouped"), {in}, tmp.file(QStringLiteral("Invoices")), 1);
    grouped.conditionsJson = QStringLiteral(
        R"([{"isGroup":true,"logic":"AND","items":[{"type":"ext","op":"equals","value":"pdf"},)"
        R"({"type":"content","op":"contains","value":"invoice"}]}])");
    RuleRepository(db().store()).saveRule(grouped);
    saveMoveRule(QStringLiteral("plain"), {in}, tmp.file(QStringLiteral("Plain")), 2);

    process(tmp.write(QStringLiteral("In/a.pdf"), "a secret plan"));
    process(tmp.write(QStringLiteral("In/b.pdf"), "invoice 42"));
    process(tmp.write(QStringLiteral("In/c.pdf"), "nothing"));
    EXPECT_TRUE(exists(tmp.file(QStringLiteral("Secret/a.pdf"))));
    EXPECT_TRUE(exists(tmp.file(QStringLiteral("Invoices/b.pdf"))));
    EXPECT_TRUE(exists(tmp.file(QStringLiteral("Plain/c.pdf"))));
}

TEST_F(RuleEngineTest, ExecuteRuleAnswersForMismatchProtectionDryRunAndRun) {
    const Rule rule = saveMoveRule(QStringLiteral("r"), {in}, out);
    const QString pdf = tmp.write(QStringLiteral("In/a.pdf"));
    const QString txt = tmp.write(QStringLiteral("In/a.txt"));

    const ProcessResult mismatch = test::awaitTask(engine.executeRule(txt, rule));
    EXPECT_FALSE(mismatch.success);
    EXPECT_FALSE(mismatch.conditionsMatched);
    EXPECT_TRUE(mismatch.resultMessage->startsWith(QStringLiteral("条件不匹配: ")));

    const ProcessResult dry = test::awaitTask(engine.executeRule(pdf, rule, {.dryRun = true}));
    EXPECT_TRUE(dry.success);
    EXPECT_EQ(dry.matchedRule, rule);
    EXPECT_TRUE(exists(pdf));
    EXPECT_FALSE(exists(out));
    EXPECT_TRUE(logs().isEmpty());

    // Neither the inactive state nor an undo cooldown holds back a chosen rule.
    engine.deactivate();
    engine.recordUndoFingerprint(pdf);
    const ProcessResult run = test::awaitTask(engine.executeRule(pdf, rule, {.uid = kUser}));
    EXPECT_TRUE(run.success);
    EXPECT_FALSE(run.resultMessage.has_value());
    EXPECT_TRUE(exists(out + QStringLiteral("/a.pdf")));

    protect(out);
    const ProcessResult blocked = test::awaitTask(engine.executeRule(out + QStringLiteral("/a.pdf"), rule));
    EXPECT_FALSE(blocked.success);
    EXPECT_TRUE(blocked.conditionsMatched);
    EXPECT_EQ(blocked.resultMessage,
              QStringLiteral("看门狗拦截: ") + *watchdog.check(out + QStringLiteral("/a.pdf")).reason);
}

class RecordingReporter : public BusinessErrorReporter {
public:
    void reportBusinessError(const QString &module, const std::optional<QString> &error, const QString &message,
                             const std::optional<QString> &) override {
        reports.append(module + u'|' + message + u'|' + error.value_or(QString()));
    }
    QStringList reports;
};

TEST_F(RuleEngineTest, FailingChainLeavesItsRecordAndReportsOnTheRealTimeRoad) {
    Rule rule = saveMoveRule(QStringLiteral("broken"), {in}, out);
    // No step handler runs compress in this executor, so the chain fails at its first step.
    rule.actions[0].type = ActionType::compress;
    RuleRepository(db().store()).saveRule(rule);
    const QString pdf = tmp.write(QStringLiteral("In/a.pdf"));

    const ProcessResult result = test::awaitTask(engine.executeRule(pdf, rule, {.uid = kUser}));
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.conditionsMatched);
    ASSERT_TRUE(result.resultMessage->startsWith(QStringLiteral("执行失败: ")));
    const QList<OperationLog> records = logs();
    const auto failure = std::find_if(records.begin(), records.end(), [&](const OperationLog &record) {
        return record.actionType == ActionType::intercept && record.errorMessage == result.resultMessage;
    });
    ASSERT_NE(failure, records.end());
    EXPECT_EQ(failure->ruleUuid, rule.uuid);
    EXPECT_EQ(failure->sourcePath, pdf);
    EXPECT_FALSE(failure->success);

    test::awaitTask(AppLogger::init());
    RecordingReporter reporter;
    CrashReportHook::setReporter(&reporter);
    process(pdf);
    CrashReportHook::setReporter(nullptr);
    ASSERT_EQ(reporter.reports.size(), 1);
    EXPECT_TRUE(reporter.reports[0].startsWith(QStringLiteral("RuleEngine|规则执行失败|")));
    // A failed chain leaves no fingerprint, so the next event is tried again.
    EXPECT_EQ(engine.engineFingerprintCount(), 0u);
}

TEST_F(RuleEngineTest, FullScanCountsWhatItScannedRanAndFailed) {
    Rule rule = saveMoveRule(QStringLiteral("r"), {in}, out);
    rule.sourceDirs.append(tmp.file(QStringLiteral("missing")));
    rule.sourceDirsMeta = QStringLiteral(R"([{"path":"%1","includeSubfolders":false}])").arg(in);
    tmp.write(QStringLiteral("In/a.pdf"));
    tmp.write(QStringLiteral("In/b.txt"));
    tmp.write(QStringLiteral("In/c.tmp"));
    tmp.write(QStringLiteral("In/sub/d.pdf"));
    QFile::link(tmp.write(QStringLiteral("elsewhere.pdf")), in + QStringLiteral("/link.pdf"));
    // A pdf the protection check refuses counts as failed.
    tmp.write(QStringLiteral("In/locked.pdf"));
    protect(QStringLiteral("locked.pdf"), WatchdogType::file);

    const FullScanResult counts = test::awaitTask(engine.executeFullScan(rule, kUser));
    EXPECT_EQ(counts, (FullScanResult{.executed = 1, .failed = 1, .matched = 1, .totalScanned = 3}));
    EXPECT_TRUE(exists(out + QStringLiteral("/a.pdf")));
    EXPECT_TRUE(exists(tmp.file(QStringLiteral("In/sub/d.pdf"))));
}

// A scan whose moves keep a journal renames them in batches: it moves and records exactly what
// the file-by-file scan does (a name taken in the destination gets the next free one, a file an
// editor marked or another program holds locked stays, a file refused by the protection check
// fails), tells its observer of every file and leaves no intent open.
// A source folder swapped for a link into a protected folder after its files joined a batch, and
// before the batch renamed them, moves nothing out of the protected folder: the batch sees the
// folder changed and each file is checked again on its own.
TEST_F(RuleEngineTest, ASourceFolderSwappedForALinkDuringABatchedScanMovesNothingFromWhereItLeads) {
    JournalledEngine journalled(*this);
    const QString vault = tmp.mkdir(QStringLiteral("Vault"));
    for (int i = 0; i < 5; ++i) {
        tmp.write(QStringLiteral("In/f%1.pdf").arg(i), "mine");
        tmp.write(QStringLiteral("Vault/f%1.pdf").arg(i), "vault");
    }
    const QString second = tmp.mkdir(QStringLiteral("In2"));
    tmp.write(QStringLiteral("In2/g.pdf"));
    tmp.mkdir(QStringLiteral("Out"));
    protect(vault);
    const Rule rule = saveMoveRule(QStringLiteral("r"), {in, second}, out);
    FullScanOptions options;
    // The first folder's files are gathered when the second folder is listed.
    options.onFolderListed = [&](const QString &folder, int) {
        if (folder == second) {
            ASSERT_TRUE(QDir().rename(in, tmp.file(QStringLiteral("In-old"))));
            ASSERT_TRUE(QFile::link(vault, in));
        }
    };
    test::awaitTask(journalled.engine.executeFullScan(rule, kUser, options));
    QCoreApplication::processEvents();

    EXPECT_EQ(QDir(vault).entryList(QDir::Files).size(), 5);
    EXPECT_EQ(QDir(tmp.file(QStringLiteral("In-old"))).entryList(QDir::Files).size(), 5);
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("g.pdf")});
    EXPECT_TRUE(journalled.intents.openIntents().isEmpty());
}

// A batched scan decides protection once per folder, yet a folder rule on a subfolder of the
// scanned folder still keeps that subfolder's files at any depth, a folder rule naming one file of
// the folder keeps that file, and a file rule still keeps each file it names; each kept file leaves
// its intercept record.
TEST_F(RuleEngineTest, ABatchedScanKeepsWhatRulesBelowItsFolderAndFileRulesProtect) {
    JournalledEngine journalled(*this);
    tmp.write(QStringLiteral("In/a.pdf"));
    tmp.write(QStringLiteral("In/secret1.pdf"));
    tmp.write(QStringLiteral("In/direct.pdf"));
    tmp.write(QStringLiteral("In/Sub/b.pdf"));
    tmp.write(QStringLiteral("In/Sub/deeper/c.pdf"));
    tmp.write(QStringLiteral("In/Open/d.pdf"));
    tmp.mkdir(QStringLiteral("Out"));
    protect(in + QStringLiteral("/Sub"));
    protect(in + QStringLiteral("/direct.pdf"));
    protect(QStringLiteral("secret*.pdf"), WatchdogType::file);
    Rule rule = saveMoveRule(QStringLiteral("r"), {in}, out);
    rule.sourceDirsMeta = QStringLiteral(R"([{"path":"%1","includeSubfolders":true}])").arg(in);

    test::awaitTask(journalled.engine.executeFullScan(rule, kUser));
    QCoreApplication::processEvents();

    QStringList moved = QDir(out).entryList(QDir::Files);
    moved.sort();
    EXPECT_EQ(moved, (QStringList{QStringLiteral("a.pdf"), QStringLiteral("d.pdf")}));
    QStringList intercepted;
    for (const OperationLog &record : logs()) {
        if (record.actionType == ActionType::intercept) {
            intercepted << record.sourcePath;
        }
    }
    intercepted.sort();
    EXPECT_EQ(intercepted,
              (QStringList{in + QStringLiteral("/Sub/b.pdf"), in + QStringLiteral("/Sub/deeper/c.pdf"),
                           in + QStringLiteral("/direct.pdf"), in + QStringLiteral("/secret1.pdf")}));
    EXPECT_TRUE(journalled.intents.openIntents().isEmpty());
}

// The store refuses the last records of a batched scan: the move the batch handed back (its name
// taken) still takes its own road before the scan fails, and the refused record is stored, as the
// recovery pass would store it, once the store takes it.
TEST_F(RuleEngineTest, ABatchedScanWhoseLastRecordsAreRefusedStillRunsWhatItHandedBack) {
    JournalledEngine journalled(*this);
    test::writeTree(in, {{"a.pdf", test::file("a")}, {"b.pdf", test::file("b")}});
    test::writeTree(out, {{"b.pdf", test::file("taken")}});
    const Rule rule = saveMoveRule(QStringLiteral("r"), {in}, out);
    test::RefusedRecords refused(db().store(), in + QStringLiteral("/a.pdf"));

    EXPECT_THROW(test::awaitTask(journalled.engine.executeFullScan(rule, kUser)), DatabaseError);
    EXPECT_TRUE(test::treeIs(
        out, {{"a.pdf", test::file("a")}, {"b.pdf", test::file("taken")}, {"b(1).pdf", test::file("b")}}));
    EXPECT_EQ(logs().size(), 1);

    refused.lift();
    EXPECT_TRUE(test::waitUntil([&] { return journalled.intents.openIntents().isEmpty(); }));
    QStringList recorded;
    for (const OperationLog &record : logs()) {
        recorded << record.targetPath.value_or(QString());
    }
    recorded.sort();
    EXPECT_EQ(recorded, (QStringList{out + QStringLiteral("/a.pdf"), out + QStringLiteral("/b(1).pdf")}));
}

TEST_F(RuleEngineTest, ABatchedScanMovesAndRecordsWhatTheFileByFileScanDoes) {
    JournalledEngine journalled(*this);
    RuleEngine &batched = journalled.engine;
    IntentRepository &intents = journalled.intents;
    protect(QStringLiteral("refused.pdf"), WatchdogType::file);
    // What one road did: its records (paths below its own folder) and the files it left.
    const auto scanBy = [&](RuleEngine &engine, const QString &road) {
        const QString source = tmp.mkdir(road + QStringLiteral("/In"));
        const QString destination = tmp.mkdir(road + QStringLiteral("/Out"));
        for (int i = 0; i < 150; ++i) {
            tmp.write(road + QStringLiteral("/In/f%1.pdf").arg(i), QByteArray::number(i));
        }
        tmp.write(road + QStringLiteral("/In/note.txt"));
        tmp.write(road + QStringLiteral("/In/refused.pdf"));
        tmp.write(road + QStringLiteral("/In/~$f7.pdf"));
        tmp.write(road + QStringLiteral("/Out/f3.pdf"), "taken");
        const test::HeldLock held(tmp.file(road + QStringLiteral("/In/f11.pdf")));
        EXPECT_TRUE(held.held());
        const Rule rule = saveMoveRule(road, {source}, destination);
        int heard = 0;
        FullScanOptions options;
        options.observer = [&heard](const QString &, const ProcessResult &) { return ++heard > 0; };
        const FullScanResult counts = test::awaitTask(engine.executeFullScan(rule, kUser, options));
        QCoreApplication::processEvents();
        QStringList seen{QStringLiteral("counts %1 %2 %3 heard %4")
                             .arg(counts.executed)
                             .arg(counts.failed)
                             .arg(counts.totalScanned)
                             .arg(heard)};
        for (const OperationLog &record : LogRepository(db().store()).getLogs(1000, kUser)) {
            if (record.ruleName == road) {
                QString line = enumName(record.actionType) + u' ' + record.sourcePath + u' ' +
                               record.targetPath.value_or(QString()) + u' ' + record.message.value_or(QString()) +
                               u' ' + record.errorMessage.value_or(QString()) + u' ' +
                               record.uid.value_or(QString()) +
                               (record.success ? QStringLiteral(" ok") : QStringLiteral(" failed"));
                seen << line.replace(tmp.file(road), QStringLiteral("~"));
            }
        }
        for (const QString &folder : {source, destination}) {
            seen << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(u',');
        }
        seen.sort();
        return seen;
    };
    const QStringList fileByFile = scanBy(engine, QStringLiteral("one"));
    const QStringList inBatches = scanBy(batched, QStringLiteral("many"));
    // The road's name is the rule's name.
    EXPECT_EQ(QStringList(inBatches).replaceInStrings(QStringLiteral("many"), QStringLiteral("one")), fileByFile);
    EXPECT_TRUE(fileByFile.contains(QStringLiteral("counts 148 3 152 heard 152"))) << fileByFile.join(u'\n').toStdString();
    // The taken name sent its file down its own road as the last batch was collected; that road's
    // intent closes with the next write or once the journal has been idle a moment.
    QElapsedTimer idle;
    idle.start();
    while (!intents.openIntents().isEmpty() && idle.elapsed() < 10 * IntentRepository::kIdleClose.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_TRUE(intents.openIntents().isEmpty());
}

// The name of a file the listing of the folder gives after at least that many others.
QString nameListedAfterOthers(TempFolder &tmp, const QString &folder, qsizetype others = 1) {
    for (int i = 0;; ++i) {
        const QString name = QStringLiteral("note%1.txt").arg(i);
        const QString path = tmp.write(folder + u'/' + name);
        if (platform::regularFilesIn(tmp.file(folder), false).indexOf(path) >= others) {
            return name;
        }
        QFile::remove(tmp.file(folder + u'/' + name));
    }
}

// Protection changed after a batch's first files were judged and before it ran: the batch goes
// file by file, each file checked again, so none lands in the folder protected meanwhile.
TEST_F(RuleEngineTest, ABatchWhoseProtectionChangedBeforeItRanGoesFileByFile) {
    JournalledEngine journalled(*this);
    tmp.mkdir(QStringLiteral("Out"));
    for (int i = 0; i < 30; ++i) {
        tmp.write(QStringLiteral("In/f%1.pdf").arg(i));
    }
    const QString note = nameListedAfterOthers(tmp, QStringLiteral("In"));
    const Rule rule = saveMoveRule(QStringLiteral("r"), {in}, out);
    FullScanOptions options;
    options.observer = [&](const QString &path, const ProcessResult &) {
        if (path.endsWith(note)) {
            protect(out);
        }
        return true;
    };
    const FullScanResult counts = test::awaitTask(journalled.engine.executeFullScan(rule, kUser, options));
    EXPECT_EQ(counts.executed, 0);
    EXPECT_EQ(QDir(in).entryList(QDir::Files).size(), 31);
    EXPECT_TRUE(QDir(out).isEmpty());
    // Each file's own refusal, named by the rule; the protection check's own record of the blocked
    // folder (throttled, written once the loop turns) may or may not have landed by now.
    qsizetype intercepted = 0;
    for (const OperationLog &record : logs()) {
        intercepted += record.actionType == ActionType::intercept && record.ruleName == rule.name;
    }
    EXPECT_EQ(intercepted, 30);
}

// Protection changed while a batch the scan handed over waits for its journal: none of its renames
// is made after the change is answered.
TEST_F(RuleEngineTest, ABatchHandedOverBeforeProtectionChangedRenamesNothingAfterTheAnswer) {
    JournalledEngine journalled(*this);
    tmp.mkdir(QStringLiteral("Out"));
    for (int i = 0; i < 20; ++i) {
        tmp.write(QStringLiteral("In/f%1.pdf").arg(i));
    }
    const QString turn = tmp.mkdir(QStringLiteral("Turn"));
    const QString note = tmp.write(QStringLiteral("Turn/note.txt"));
    const Rule rule = saveMoveRule(QStringLiteral("r"), {in, turn}, out);
    const QStringList atTheAnswer = test::scanMeetingAChange(journalled.engine, db().store(), rule, kUser,
                                                             note, out, [&] { protect(out); });
    EXPECT_TRUE(atTheAnswer.isEmpty());
    EXPECT_TRUE(QDir(out).isEmpty());
    EXPECT_EQ(QDir(in).entryList(QDir::Files).size(), 20);
}

// A move of the careful road that waits for its turn on the store's writes (a batch journal holds
// them) is checked again once it has it: a blacklist answered meanwhile refuses it, and the refusal
// is recorded as one made before the wait.
TEST_F(RuleEngineTest, AMoveThatWaitedForTheStoreIsRefusedByABlacklistAnsweredMeanwhile) {
    JournalledEngine journalled(*this);
    tmp.mkdir(QStringLiteral("Out"));
    const QString file = tmp.write(QStringLiteral("In/a.pdf"));
    const Rule rule = saveMoveRule(QStringLiteral("r"), {in}, out);
    std::optional<WriteTurn> held(test::awaitTask(db().store().awaitWriteTurn()));
    const ExecuteRuleOptions options{.uid = kUser};
    QCoro::Task<ProcessResult> moving = journalled.engine.executeRule(file, rule, options);
    // Its target checked, the move waits for the turn.
    ASSERT_TRUE(test::eventsUntil([&] { return checked.contains(out + QStringLiteral("/a.pdf")); }));
    protect(out);
    held.reset();
    const ProcessResult result = test::awaitTask(std::move(moving));

    EXPECT_FALSE(result.success);
    EXPECT_TRUE(exists(file));
    EXPECT_TRUE(QDir(out).isEmpty());
    const QString blocked = QStringLiteral("Watchdog blocked: target path is system-protected - ") + out;
    QList<OperationLog> ofTheRule = logs();
    ofTheRule.removeIf([&](const OperationLog &record) { return record.ruleName != rule.name; });
    // The step's failure and the rule run's, as for a move refused before any wait.
    QList<ActionType> types;
    for (const OperationLog &record : std::as_const(ofTheRule)) {
        types.append(record.actionType);
        EXPECT_FALSE(record.success);
        EXPECT_EQ(record.sourcePath, file);
        EXPECT_TRUE(record.errorMessage.value_or(QString()).contains(blocked))
            << record.errorMessage.value_or(QString()).toStdString();
    }
    EXPECT_EQ(types.size(), 2);
    EXPECT_TRUE(types.contains(ActionType::moveFile));
    EXPECT_TRUE(types.contains(ActionType::intercept));
    EXPECT_TRUE(journalled.intents.openIntents().isEmpty());
}

// A scan that moved a few files and is then busy a while with another file (here its observer
// waits): the moves are recorded and their targets marked for the loop fuse meanwhile, so a
// real-time rule on the destination leaves them where the scan put them.
TEST_F(RuleEngineTest, WhatABatchMovedIsRecordedAndGuardedWhileTheScanIsBusy) {
    JournalledEngine journalled(*this);
    journalled.engine.activate();
    const QString second = tmp.mkdir(QStringLiteral("In2"));
    QStringList moved;
    for (int i = 0; i < 3; ++i) {
        moved << tmp.write(QStringLiteral("In/f%1.pdf").arg(i)).replace(in, out);
    }
    tmp.write(QStringLiteral("In2/note.txt"));
    tmp.mkdir(QStringLiteral("Out"));
    const QString onward = tmp.mkdir(QStringLiteral("Onward"));
    const Rule rule = saveMoveRule(QStringLiteral("r"), {in, second}, out);
    saveMoveRule(QStringLiteral("onward"), {out}, onward);
    const auto recorded = [&] {
        QStringList targets;
        for (const OperationLog &record : logs()) {
            targets << record.targetPath.value_or(QString());
        }
        targets.sort();
        return targets;
    };
    bool recordedMeanwhile = false;
    FullScanOptions options;
    options.observer = [&](const QString &path, const ProcessResult &) {
        if (path.endsWith(QStringLiteral("note.txt"))) {
            recordedMeanwhile = test::eventsUntil([&] { return recorded() == moved; });
            for (const QString &target : std::as_const(moved)) {
                test::awaitTask(journalled.engine.process(target, RuleTriggerType::onCreated, kUser));
            }
        }
        return true;
    };
    const FullScanResult counts = test::awaitTask(journalled.engine.executeFullScan(rule, kUser, options));

    EXPECT_TRUE(recordedMeanwhile) << recorded().join(u' ').toStdString();
    EXPECT_EQ(counts, (FullScanResult{.executed = 3, .failed = 0, .matched = 3, .totalScanned = 4}));
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(QDir(onward).isEmpty());
}

// A batched scan's counts agree with the disk: files handed back that are no longer there count
// as neither executed nor failed; a scan its observer ends counts every move it made and leaves
// the moves it had only gathered; source folders within one another meet each file once, as the
// file-by-file road does.
TEST_F(RuleEngineTest, ABatchedScanWhoseSourceBecameALinkCountsOnlyWhatItMoved) {
    JournalledEngine journalled(*this);
    const QString second = tmp.mkdir(QStringLiteral("In2"));
    for (int i = 0; i < 5; ++i) {
        tmp.write(QStringLiteral("In/f%1.pdf").arg(i));
    }
    tmp.write(QStringLiteral("In2/g.pdf"));
    tmp.mkdir(QStringLiteral("Out"));
    const QString empty = tmp.mkdir(QStringLiteral("Empty"));
    const Rule rule = saveMoveRule(QStringLiteral("r"), {in, second}, out);
    FullScanOptions options;
    // The first folder's files are gathered when the second folder is listed.
    options.onFolderListed = [&](const QString &folder, int) {
        if (folder == second) {
            ASSERT_TRUE(QDir().rename(in, tmp.file(QStringLiteral("In-old"))));
            ASSERT_TRUE(QFile::link(empty, in));
        }
    };
    const FullScanResult counts = test::awaitTask(journalled.engine.executeFullScan(rule, kUser, options));

    EXPECT_EQ(counts, (FullScanResult{.executed = 1, .failed = 0, .matched = 1, .totalScanned = 6}));
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("g.pdf")});
    EXPECT_EQ(logs().size(), 1);
}

TEST_F(RuleEngineTest, ABatchedScanItsObserverEndsLeavesWhatItHadOnlyGathered) {
    JournalledEngine journalled(*this);
    const int files = 2 * ScanMoveBatch::kMaxMoves;
    for (int i = 0; i < files; ++i) {
        tmp.write(QStringLiteral("In/f%1.pdf").arg(i));
    }
    // Heard once a batch is under way and while the files listed after it are gathered.
    const QString note = nameListedAfterOthers(tmp, QStringLiteral("In"), ScanMoveBatch::kMaxMoves + 1);
    tmp.mkdir(QStringLiteral("Out"));
    const Rule rule = saveMoveRule(QStringLiteral("r"), {in}, out);
    FullScanOptions options;
    options.observer = [&note](const QString &path, const ProcessResult &) { return !path.endsWith(note); };
    const FullScanResult counts = test::awaitTask(journalled.engine.executeFullScan(rule, kUser, options));
    QCoreApplication::processEvents();

    const qsizetype moved = QDir(out).entryList(QDir::Files).size();
    EXPECT_EQ(counts.executed, moved);
    EXPECT_EQ(LogRepository(db().store()).getLogs(1000, kUser).size(), moved);
    EXPECT_EQ(QDir(in).entryList(QDir::Files).size() + moved, files + 1);
    EXPECT_TRUE(journalled.intents.openIntents().isEmpty());
}

TEST_F(RuleEngineTest, NestedSourceFoldersMeetEachFileOnceInBatchesAsFileByFile) {
    JournalledEngine journalled(*this);
    const auto scanBy = [&](RuleEngine &engine, const QString &road) {
        const QString source = tmp.mkdir(road + QStringLiteral("/in"));
        tmp.write(road + QStringLiteral("/in/a.pdf"));
        tmp.write(road + QStringLiteral("/in/sub/b.pdf"));
        const QString destination = tmp.mkdir(road + QStringLiteral("/out"));
        const Rule rule = saveMoveRule(road, {source, source + QStringLiteral("/sub")}, destination);
        const FullScanResult counts = test::awaitTask(engine.executeFullScan(rule, kUser));
        EXPECT_EQ(QDir(destination).entryList(QDir::Files).size(), 2) << road.toStdString();
        return counts;
    };
    const FullScanResult fileByFile = scanBy(engine, QStringLiteral("one"));
    EXPECT_EQ(fileByFile, (FullScanResult{.executed = 2, .failed = 0, .matched = 2, .totalScanned = 2}));
    EXPECT_EQ(scanBy(journalled.engine, QStringLiteral("many")), fileByFile);
    QCoreApplication::processEvents();
    EXPECT_EQ(logs().size(), 4);
}

// A file rule naming the destination folder, added during a batched scan, keeps that folder from
// every file not yet renamed by then (the batch under way included) as it does on the file-by-file
// road: the folder's verdict given before the change no longer stands.
TEST_F(RuleEngineTest, ADestinationProtectedDuringABatchedScanTakesNoLaterFile) {
    JournalledEngine journalled(*this);
    const QString second = tmp.mkdir(QStringLiteral("In2"));
    const QString third = tmp.mkdir(QStringLiteral("In3"));
    for (int i = 0; i < 5; ++i) {
        tmp.write(QStringLiteral("In/a%1.pdf").arg(i));
        tmp.write(QStringLiteral("In3/c%1.pdf").arg(i));
    }
    tmp.write(QStringLiteral("In2/note.txt"));
    tmp.mkdir(QStringLiteral("Out"));
    const Rule rule = saveMoveRule(QStringLiteral("r"), {in, second, third}, out);
    FullScanOptions options;
    QStringList movedBefore;
    options.observer = [&](const QString &path, const ProcessResult &) {
        if (path.endsWith(QStringLiteral("note.txt"))) {
            protect(QStringLiteral("Out"), WatchdogType::file);
            movedBefore = QDir(out).entryList(QDir::Files);
        }
        return true;
    };
    const FullScanResult counts = test::awaitTask(journalled.engine.executeFullScan(rule, kUser, options));

    const int moved = int(movedBefore.size());
    EXPECT_EQ(counts, (FullScanResult{.executed = moved, .failed = 10 - moved, .matched = moved, .totalScanned = 11}));
    EXPECT_EQ(QDir(out).entryList(QDir::Files), movedBefore);
    EXPECT_EQ(QDir(in).entryList(QDir::Files).size(), 5 - moved);
    EXPECT_EQ(QDir(third).entryList(QDir::Files).size(), 5);
}

const char *const kMountChildVariable = "QUILLMARSH_RULE_ENGINE_MOUNT_CHILD";

// Another file system mounted on the destination folder during a batched scan, after the scan
// found that folder on the sources' volume: the files planned after the mount still move, across,
// and are recorded once each, as the file-by-file road moves them.
TEST_F(RuleEngineTest, ADestinationMountedOverDuringABatchedScanTakesItsLaterFilesAcross) {
    // Started by the test below in its namespace; in a normal run nothing is mounted.
    if (qEnvironmentVariable(kMountChildVariable).isEmpty()) {
        return;
    }
    JournalledEngine journalled(*this);
    const QString second = tmp.mkdir(QStringLiteral("In2"));
    const QString third = tmp.mkdir(QStringLiteral("In3"));
    QStringList later{QStringLiteral("b.pdf")};
    for (int i = 0; i < 5; ++i) {
        tmp.write(QStringLiteral("In/a%1.pdf").arg(i));
        later << tmp.write(QStringLiteral("In3/c%1.pdf").arg(i)).section(u'/', -1);
    }
    tmp.write(QStringLiteral("In2/b.pdf"));
    tmp.mkdir(QStringLiteral("Out"));
    const Rule rule = saveMoveRule(QStringLiteral("r"), {in, second, third}, out);
    FullScanOptions options;
    options.onFolderListed = [&](const QString &folder, int) {
        if (folder == third) {
            test::mountSmallFileSystem(out, 1 << 20);
        }
    };
    const FullScanResult counts = test::awaitTask(journalled.engine.executeFullScan(rule, kUser, options));
    QCoreApplication::processEvents();

    EXPECT_EQ(counts, (FullScanResult{.executed = 11, .failed = 0, .matched = 11, .totalScanned = 11}));
    later.sort();
    // The first folder's files went into the folder the mount hides, unless their batch was still
    // under way when the scan saw the mount: then they went across with the later ones.
    QStringList across = QDir(out).entryList(QDir::Files, QDir::Name);
    across.removeIf([](const QString &name) { return name.startsWith(u'a'); });
    EXPECT_EQ(across, later);
    for (const QString &source : {in, second, third}) {
        EXPECT_TRUE(QDir(source).entryList(QDir::Files).isEmpty()) << source.toStdString();
    }
    const QList<OperationLog> records = logs();
    EXPECT_EQ(records.size(), 11);
    for (const OperationLog &record : records) {
        EXPECT_EQ(record.actionType, ActionType::moveFile);
        EXPECT_TRUE(record.success) << record.errorMessage.value_or(QString()).toStdString();
    }
    EXPECT_TRUE(journalled.intents.openIntents().isEmpty());
}

TEST(RuleEngineMounts, ADestinationMountedOverDuringABatchedScan) {
    test::expectPassesWithPrivateMounts(
        QStringLiteral("RuleEngineTest.ADestinationMountedOverDuringABatchedScanTakesItsLaterFilesAcross"),
        kMountChildVariable);
}

TEST_F(RuleEngineTest, ADryFullScanShowsEachAnswerToItsObserverAndStopsWhenAsked) {
    const Rule rule = saveMoveRule(QStringLiteral("r"), {in}, out);
    for (const char *name : {"In/a.pdf", "In/b.pdf", "In/c.pdf", "In/d.txt"}) {
        tmp.write(QString::fromLatin1(name));
    }
    QStringList matched;
    int seen = 0;
    FullScanOptions options;
    options.dryRun = true;
    options.observer = [&](const QString &path, const ProcessResult &result) {
        ++seen;
        if (result.success) {
            matched.append(path);
        }
        return matched.size() < 2;
    };
    test::awaitTask(engine.executeFullScan(rule, kUser, std::move(options)));
    EXPECT_EQ(matched.size(), 2);
    EXPECT_LE(seen, 3);
    EXPECT_FALSE(exists(out));
    EXPECT_TRUE(logs().isEmpty());
}

TEST_F(RuleEngineTest, TheRealTimeRoadTakesOnlyRulesInTheEventMode) {
    Rule scheduled = saveMoveRule(QStringLiteral("scheduled"), {in}, out);
    scheduled.triggerMode = QStringLiteral("interval");
    scheduled.scheduleConfig = QStringLiteral(R"({"type":"interval","intervalMinutes":60})");
    RuleRepository(db().store()).saveRule(scheduled);
    const QString pdf = tmp.write(QStringLiteral("In/a.pdf"));
    process(pdf);
    EXPECT_TRUE(exists(pdf));
    EXPECT_TRUE(logs().isEmpty());
}

TEST_F(RuleEngineTest, CatchAllRuleNeverTakesTheProgramsOwnPartialFiles) {
    Rule rule = saveMoveRule(QStringLiteral("all"), {in}, out);
    rule.conditions.clear();
    rule.sourceDirsMeta = QStringLiteral(R"([{"path":"%1","includeSubfolders":true}])").arg(in);
    tmp.write(QStringLiteral("In/a.pdf"));
    tmp.write(QStringLiteral("In/.quillmarsh-part-0a1b2c3d4e5f"), "half a copy");
    tmp.write(QStringLiteral("In/.quillmarsh-unzip-0a1b2c3d4e5f/b.pdf"), "being extracted");

    const FullScanResult counts = test::awaitTask(engine.executeFullScan(rule, kUser));
    EXPECT_EQ(counts.totalScanned, 1);
    EXPECT_TRUE(exists(out + QStringLiteral("/a.pdf")));
    EXPECT_TRUE(exists(tmp.file(QStringLiteral("In/.quillmarsh-part-0a1b2c3d4e5f"))));
    EXPECT_TRUE(exists(tmp.file(QStringLiteral("In/.quillmarsh-unzip-0a1b2c3d4e5f/b.pdf"))));
}

TEST_F(RuleEngineTest, FullScanLeavesAFileAnEditorHoldsInPlace) {
    const Rule rule = saveMoveRule(QStringLiteral("r"), {in}, out);
    tmp.write(QStringLiteral("In/a.pdf"));
    tmp.write(QStringLiteral("In/b.pdf"));
    tmp.write(QStringLiteral("In/.~lock.b.pdf#"));

    const FullScanResult counts = test::awaitTask(engine.executeFullScan(rule, kUser));
    EXPECT_EQ(counts, (FullScanResult{.executed = 1, .failed = 1, .matched = 1, .totalScanned = 2}));
    EXPECT_TRUE(exists(out + QStringLiteral("/a.pdf")));
    EXPECT_TRUE(exists(tmp.file(QStringLiteral("In/b.pdf"))));
}

TEST_F(RuleEngineTest, FullScanOfAMissingFolderFindsNothing) {
    Rule rule = saveMoveRule(QStringLiteral("r"), {tmp.file(QStringLiteral("none"))}, out);
    EXPECT_EQ(test::awaitTask(engine.executeFullScan(rule, kUser)), FullScanResult{});
}

TEST_F(RuleEngineTest, RuleWritesReachTheNextEvent) {
    const QString a = tmp.write(QStringLiteral("In/a.pdf"));
    process(a);
    EXPECT_TRUE(exists(a));

    Rule rule = saveMoveRule(QStringLiteral("r"), {in}, out);
    const QString b = tmp.write(QStringLiteral("In/b.pdf"));
    process(b);
    EXPECT_TRUE(exists(out + QStringLiteral("/b.pdf")));

    rule.isEnabled = false;
    RuleRepository(db().store()).saveRule(rule);
    const QString c = tmp.write(QStringLiteral("In/c.pdf"));
    process(c);
    EXPECT_TRUE(exists(c));
}

TEST_F(RuleEngineTest, RescanLeavesWhatTheRuleSortedIntoItsOwnSourceAlone) {
    executor.addHandlerGroup(std::make_unique<MiscHandlerMixin>(
        executor, [this](QString path) { return allowedBy(&watchdog, std::move(path)); }));
    const QString sorted = in + QStringLiteral("/sorted");
    Rule rule = saveMoveRule(QStringLiteral("r"), {in}, sorted);
    ActionItem rename;
    rename.type = ActionType::renameFile;
    rename.renameTemplate = QStringLiteral("old_{FileName}");
    rule.actions.prepend(rename);
    tmp.write(QStringLiteral("In/x.pdf"), "x");

    EXPECT_EQ(QCoro::waitFor(engine.executeFullScan(rule, kUser)).executed, 1);
    const QStringList once{QStringLiteral("old_x.pdf")};
    EXPECT_EQ(QDir(sorted).entryList(QDir::Files), once);
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(QCoro::waitFor(engine.executeFullScan(rule, kUser)), FullScanResult{});
        EXPECT_EQ(QDir(sorted).entryList(QDir::Files), once);
    }

    // A run on a named file is the user's choice and still goes ahead (once the executor's
    // loop guard has let go of the file it just wrote).
    now = now.addSecs(3600);
    EXPECT_TRUE(QCoro::waitFor(engine.executeRule(sorted + QStringLiteral("/old_x.pdf"), rule)).success);
    EXPECT_EQ(QDir(sorted).entryList(QDir::Files), QStringList{QStringLiteral("old_old_x.pdf")});
}

// Sign-outs that remove the user's data while a batched scan runs, from a stage of the scan on
// (its first folder listed, its first moves heard of while later journals are under way, its
// last folder listed) to its end. Each clear awaits the batches under way and never touches one
// that has ended; the scan goes on to its end: every file is in one place once, every move is
// counted, no record is stored twice, and no intent is left open.
TEST_F(RuleEngineTest, ClearsDuringABatchedScanLoseNoFileAndLeaveNothingOpen) {
    JournalledEngine journalled(*this);
    constexpr int kFolders = 3;
    constexpr int kFilesEach = 150;
    enum class From { firstFolderListed, firstMovesHeard, lastFolderListed };
    for (const From from : {From::firstFolderListed, From::firstMovesHeard, From::lastFolderListed}) {
        for (int round = 0; round < 3; ++round) {
            const QString root = QStringLiteral("clears-%1-%2/").arg(int(from)).arg(round);
            QStringList sources;
            QStringList names;
            for (int f = 0; f < kFolders; ++f) {
                sources << tmp.mkdir(root + QStringLiteral("In%1").arg(f));
                for (int i = 0; i < kFilesEach; ++i) {
                    names << QStringLiteral("d%1-f%2.pdf").arg(f).arg(i);
                    tmp.write(root + QStringLiteral("In%1/").arg(f) + names.back(), names.back().toUtf8());
                }
            }
            const QString destination = tmp.mkdir(root + QStringLiteral("Out"));
            const Rule rule = saveMoveRule(root, sources, destination);
            test::RepeatedClears clears(db(), kUser);
            FullScanOptions options;
            options.onFolderListed = [&](const QString &folder, int) {
                if ((from == From::firstFolderListed && folder == sources.front()) ||
                    (from == From::lastFolderListed && folder == sources.back())) {
                    clears.startSoon();
                }
            };
            options.observer = [&](const QString &, const ProcessResult &) {
                if (from == From::firstMovesHeard) {
                    clears.startSoon();
                }
                return true;
            };
            const FullScanResult counts = test::awaitTask(journalled.engine.executeFullScan(rule, kUser, options));
            const std::string stage = root.toStdString();
            EXPECT_GT(clears.stop(), 0) << stage;

            QStringList found = QDir(destination).entryList(QDir::Files);
            const qsizetype moved = found.size();
            for (const QString &source : std::as_const(sources)) {
                found << QDir(source).entryList(QDir::Files);
            }
            found.sort();
            names.sort();
            EXPECT_EQ(found, names) << stage;
            EXPECT_EQ(counts.totalScanned, kFolders * kFilesEach) << stage;
            EXPECT_EQ(counts.executed, moved) << stage;
            QSet<QString> recorded;
            for (const OperationLog &record : LogRepository(db().store()).getLogs(100000, kUser)) {
                const QString target = record.targetPath.value_or(QString());
                EXPECT_TRUE(exists(target)) << target.toStdString();
                EXPECT_FALSE(recorded.contains(target)) << target.toStdString();
                recorded.insert(target);
            }
            EXPECT_TRUE(test::eventsUntil([&] { return journalled.intents.openIntents().isEmpty(); })) << stage;
        }
    }
}

// A batched scan of a few thousand files, most of them moved and the rest not taken by the rule,
// leaves the window's thread to its other work all along: no stretch between two turns of the
// event loop lasts half a second, on a loaded machine too.
TEST_F(RuleEngineTest, ABatchedScanNeverHoldsTheEventLoopForHalfASecond) {
    JournalledEngine journalled(*this);
    for (int folder = 0; folder < 2; ++folder) {
        for (int i = 0; i < 1500; ++i) {
            tmp.write(QStringLiteral("In/d%1/f%2.%3").arg(folder).arg(i).arg(i % 3 ? QStringLiteral("pdf") : QStringLiteral("txt")));
        }
    }
    tmp.mkdir(QStringLiteral("Out"));
    const Rule rule = saveMoveRule(QStringLiteral("r"), {in}, out);
    QElapsedTimer sinceLastTurn;
    qint64 longest = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] { longest = std::max(longest, sinceLastTurn.restart()); });
    sinceLastTurn.start();
    turns.start();
    const FullScanResult counts = test::awaitTask(journalled.engine.executeFullScan(rule, kUser));
    turns.stop();

    EXPECT_EQ(counts.executed, 2000);
    EXPECT_LT(longest, 500) << "the longest stretch took " << longest << " ms";
}

} // namespace
} // namespace quillmarsh
