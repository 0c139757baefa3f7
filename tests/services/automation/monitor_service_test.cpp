/*
 * Runs MonitorService against real folders on disk and checks which files it hands over, with
 * which trigger, how often and in what order. Tests save rules in the fixture's store, adjust
 * `settings`, and then call start(), which passes both to a new service whose default processor
 * appends to `handed`. They then change files and let QTest::qWaitFor run the event loop until a
 * hand-over or a log line shows up. Starts, restarts, skips and refreshes are checked mostly
 * through LogCapture, so those assertions depend on the exact wording of the service's messages.
 */
#include "core/user_context.h"
#include "data/repositories/rule_repository.h"
#include "data/services/database_service.h"
#include "data/store_fixture.h"
#include "services/actions/action_executor.h"
#include "services/actions/move_handler_mixin.h"
#include "services/automation/monitor_service.h"
#include "services/engine/rule_engine.h"
#include "services/protection/watchdog_service.h"
#include "support/await_task.h"
#include "support/test_environment.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace quillmarsh {
namespace {

using test::TempFolder;

// Upper bound in milliseconds for one wait. qWaitFor returns as soon as its condition holds, so a
// generous value costs time only when a test fails.
constexpr int kWaitMs = 15000;
const QString kUser = QStringLiteral("u1");

// The developer log lines written while it exists.
class LogCapture {
public:
    // The list is static and outlives each capture, so it is emptied here; otherwise counts would
    // include lines from the previous test.
    LogCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { lines().append(message); });
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    // Static because a Qt message handler is a plain function pointer: the lambda cannot capture
    // `this` and needs a place it can reach without an object.
    static QStringList &lines() {
        static QStringList all;
        return all;
    }
    // Counts lines that contain the text, not exact matches. A text ending in a path also matches
    // longer paths: one ending in "/in" would count a line about "/inbox" too.
    static int count(const QString &text) {
        return static_cast<int>(std::count_if(lines().cbegin(), lines().cend(),
                                              [&](const QString &l) { return l.contains(text); }));
    }

private:
    QtMessageHandler previous_;
};

// Appends to files from another thread until stopped, so that they never settle.
class GrowingFiles {
public:
    // The paths are captured by value because the thread goes on using them after the constructor
    // has returned.
    explicit GrowingFiles(QStringList paths) {
        writer_ = std::thread([this, paths] {
            while (!stop_) {
                for (const QString &path : paths) {
                    QFile file(path);
                    // Append creates a missing file and adds 10 bytes per pass. The file is closed
                    // again at the end of each pass, so size and modification time keep moving.
                    if (file.open(QIODevice::Append)) {
                        file.write("0123456789");
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
    }
    // The flag has to be set before the join, or the loop would not end; without the join,
    // destroying a running std::thread would terminate the process.
    ~GrowingFiles() {
        stop_ = true;
        writer_.join();
    }

private:
    // Atomic because the destructor sets it on one thread while the writer reads it on another. It
    // stands before `writer_`, so it is initialised before a thread can exist.
    std::atomic<bool> stop_ = false;
    std::thread writer_;
};

class MonitorServiceTest : public ::testing::Test {
protected:
    // record() expects this uid with every hand-over, so the user is set before a test can start
    // the service. The short times keep retries and restarts within a test's patience; tests that
    // need a slower pace override them before start().
    void SetUp() override {
        UserContext::instance().setCurrentUid(kUser);
        settings.stableCheckIntervalMs = 20;
        settings.stableRetryDelayMs = 100;
        settings.restartStepMs = 20;
    }
    void TearDown() override {
        // The service goes first, while the user is still signed in and the store, the watchdog
        // and `handed` still exist.
        monitor.reset();
        UserContext::instance().reset();
    }

    // Without a processor, hand-overs go to record(). init() is awaited here, but tests still call
    // waitWatching() before touching files, because a change made before the watcher runs could go
    // unseen.
    MonitorService &start(FileEventProcessor processor = {}) {
        if (!processor) {
            processor = [this](QString path, RuleTriggerType trigger, std::optional<QString> uid) {
                return record(std::move(path), trigger, std::move(uid));
            };
        }
        monitor =
            std::make_unique<MonitorService>(db.store(), watchdog, std::move(processor), nullptr, settings);
        test::awaitTask(monitor->init());
        return *monitor;
    }

    // A coroutine that takes its arguments by value, so they live in its own frame and do not
    // depend on the caller's variables.
    QCoro::Task<void> record(QString path, RuleTriggerType trigger, std::optional<QString> uid) {
        EXPECT_EQ(uid, kUser);
        handed.emplace_back(std::move(path), trigger);
        co_return;
    }

    int handedCount(const QString &path, RuleTriggerType trigger) const {
        return static_cast<int>(std::count(handed.begin(), handed.end(), std::make_pair(path, trigger)));
    }
    // Returns at the first match and says nothing about later duplicates. Tests that demand
    // exactly one hand-over wait a little longer and then count.
    bool waitHanded(const QString &path, RuleTriggerType trigger) const {
        return QTest::qWaitFor([&] { return handedCount(path, trigger) > 0; }, kWaitMs);
    }

    // Stores an event rule for created and modified files unless told otherwise. It returns the
    // rule so that a test can amend it and save it again under the same uuid.
    Rule saveRule(const QString &uuid, const QStringList &dirs, const QString &mode = "event",
                  int64_t debounceSeconds = 0) {
        Rule rule = test::makeRule(uuid, kUser);
        rule.sourceDirs = dirs;
        rule.triggerMode = mode;
        rule.scheduleConfig = "{}";
        rule.debounceSeconds = debounceSeconds;
        rule.triggers = {RuleTriggerType::onCreated, RuleTriggerType::onModified};
        RuleRepository(db.store()).saveRule(rule);
        return rule;
    }

    bool waitWatching(const QString &folder) {
        return QTest::qWaitFor([&] { return monitor->isWatching(folder); }, kWaitMs);
    }

    // Member order matters. The capture is built first and destroyed last, so it hears the
    // messages of all the others; `db` refers into `open`, and `watchdog` refers to `db`. The
    // service uses the members above it and therefore comes last, which means it is destroyed
    // first.
    LogCapture log;
    test::OpenStore open;
    DatabaseService &db = open.db;
    TempFolder files;
    WatchdogService watchdog{db};
    MonitorSettings settings;
    std::vector<std::pair<QString, RuleTriggerType>> handed;
    std::unique_ptr<MonitorService> monitor;
};

// Two rules share one folder, and the interval, schedule, calendar and manual rules each name a
// folder that must stay unwatched. A watcher started twice would show as a second start line in
// the log.
TEST_F(MonitorServiceTest, WatchesTheFoldersOfRealTimeRulesOnlyWithOneWatcherEach) {
    const QString shared = files.mkdir("shared");
    const QString second = files.mkdir("second");
    const QString protectedFolder = QDir::homePath() + "/.config/quill-test";
    QDir().mkpath(protectedFolder);
    saveRule("event", {shared}, "event");
    // An empty trigger mode counts as real-time, just like "event".
    const Rule older = saveRule("older", {shared, second}, "");
    saveRule("interval", {files.mkdir("interval")}, "interval");
    saveRule("schedule", {files.mkdir("schedule")}, "schedule");
    saveRule("calendar", {files.mkdir("calendar")}, "calendar");
    saveRule("manual", {files.mkdir("manual")}, "manual");
    saveRule("protected", {protectedFolder}, "event");
    // A rule naming a place with U+0000 is invalid and watches nothing.
    Rule nul = saveRule("nul", {files.mkdir("nul")}, "event");
    nul.actions = {ActionItem{ActionType::moveFile, files.path() + QChar(u'\0') + "/out"}};
    RuleRepository(db.store()).saveRule(nul);

    MonitorService &m = start();
    ASSERT_TRUE(waitWatching(shared) && waitWatching(second));
    // The protected folder's start is refused once the protection rules are loaded.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return LogCapture::count("看门狗拦截: 禁止监控保护路径 - " + protectedFolder) > 0; }, kWaitMs));
    // `second` is listed before `shared`, although the rules name `shared` first, so the expected
    // list must not follow the order of saving.
    EXPECT_EQ(m.watchedFolders(), (QStringList{second, shared}));
    EXPECT_EQ(LogCapture::count("已启动目录监听: " + shared), 1);
    EXPECT_EQ(LogCapture::count("看门狗拦截: 禁止监控保护路径 - " + protectedFolder), 1);
    // The three are `shared`, `second` and the protected folder. The update counts distinct wanted
    // folders before the watchdog refuses one, so it says 3 while only 2 end up watched.
    EXPECT_EQ(LogCapture::count("监控服务已更新: 3 个目录"), 1);

    // Removing one of two rules on a folder keeps it watched.
    RuleRepository(db.store()).deleteRuleByUuid(older.uuid, kUser);
    test::awaitTask(m.refreshMonitoring());
    EXPECT_EQ(m.watchedFolders(), QStringList{shared});
    // Still one start line after the refresh: the existing watcher was kept, not stopped and
    // started again.
    EXPECT_EQ(LogCapture::count("已启动目录监听: " + shared), 1);
}

// Joins the whole chain: a watcher event goes from the service to RuleEngine::process, which runs
// the stored rule's move through the executor. Success is judged only by the file appearing in the
// target folder.
TEST_F(MonitorServiceTest, AFileDroppedIntoAWatchedFolderOrANewSubfolderIsMovedByItsRule) {
    const QString inbox = files.mkdir("inbox");
    const QString sorted = files.mkdir("sorted");
    Rule rule = saveRule("mover", {inbox});
    rule.actions = {ActionItem{}};
    rule.actions[0].type = ActionType::moveFile;
    rule.actions[0].destination = sorted;
    RuleRepository(db.store()).saveRule(rule);
    ActionExecutor executor;
    executor.addHandlerGroup(
        std::make_unique<MoveHandlerMixin>(executor, [this](QString path) -> QCoro::Task<bool> {
            // Awaited before check(), because a verdict is only meaningful once the protection
            // rules are loaded.
            co_await watchdog.ensureLoaded();
            co_return watchdog.check(path).allowed;
        }));
    RuleEngine engine(db.store(), executor, watchdog);
    engine.activate();

    start([&engine](QString path, RuleTriggerType trigger, std::optional<QString> uid) {
        return engine.process(std::move(path), trigger, std::move(uid));
    });
    ASSERT_TRUE(waitWatching(inbox));

    files.write("inbox/report.txt", "quarterly");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(sorted + "/report.txt"); }, kWaitMs));
    // A subfolder made after the watcher started, with a file already in it when it is moved in.
    files.write("staging/batch/invoice.txt", "due");
    // Renaming the whole folder raises no separate event for the file inside, so the service has
    // to look into a folder that appears.
    ASSERT_TRUE(QDir().rename(files.file("staging/batch"), inbox + "/batch"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(sorted + "/invoice.txt"); }, kWaitMs));
    // Written after the move, this file proves that the new subfolder is itself watched and was
    // not just scanned once.
    files.write("inbox/batch/late.txt", "later");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(sorted + "/late.txt"); }, kWaitMs));
    EXPECT_EQ(test::readFile(sorted + "/report.txt"), "quarterly");
}

// The writer needs at least 400 x 5 ms = 2 s, while three equal readings at 250 ms intervals take
// 500 ms. The first check therefore ends with the file still growing, and the service has to
// retry.
TEST_F(MonitorServiceTest, ASlowlyWrittenFileIsHandedOverOnceAfterItSettles) {
    const QString inbox = files.mkdir("inbox");
    saveRule("rule", {inbox});
    // Far longer than the writer's pauses even on a busy machine, so the file never looks settled
    // while it grows.
    settings.stableCheckIntervalMs = 250;
    start();
    ASSERT_TRUE(waitWatching(inbox));

    const QString path = inbox + "/download.bin";
    std::thread writer([path] {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        // Longer than the first stability wait and than the debounce window, so its closing
        // raises a second event while the file is still waited for.
        for (int i = 0; i < 400; ++i) {
            file.write(QByteArray(64, 'x'));
            // QFile buffers writes. Without the flush, the size on disk would stand still between
            // buffer fills and the file could look settled too early.
            file.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handed.empty(); }, kWaitMs));
    writer.join();
    // Time for a wrong second hand-over to show up: 1500 ms covers another full stability check of
    // 500 ms plus the 100 ms retry delay.
    QTest::qWait(1500);
    EXPECT_EQ(handed.size(), 1u);
    EXPECT_EQ(QFileInfo(path).size(), 400 * 64) << "handed over only once complete";
    // At least one, not an exact number, because how many retries fit into the writing time
    // depends on the machine.
    EXPECT_GE(LogCapture::count("文件尚未稳定，安排延迟重试: " + path), 1);
}

TEST_F(MonitorServiceTest, ManyFilesSettlingTogetherAreEachHandedOverOnceTwoIntervalsAfterTheirEvent) {
    const QString inbox = files.mkdir("inbox");
    saveRule("rule", {inbox});
    settings.stableCheckIntervalMs = 250;
    QElapsedTimer sinceWritten;
    std::vector<qint64> handedAfterMs;
    // Notes the time of each hand-over and then passes it on to record(), so the usual uid check
    // and counting still apply.
    start([&](QString path, RuleTriggerType trigger, std::optional<QString> uid) {
        handedAfterMs.push_back(sinceWritten.elapsed());
        return record(std::move(path), trigger, std::move(uid));
    });
    ASSERT_TRUE(waitWatching(inbox));

    constexpr int kFiles = 300;
    const QString unsettled = files.write("inbox/growing.bin");
    // Started before the first settled file is written, so each measured time is at least as long
    // as that file really waited. The lower bound below therefore cannot fail because of a late
    // clock.
    sinceWritten.start();
    GrowingFiles growing({unsettled});
    for (int i = 0; i < kFiles; ++i) {
        files.write(QStringLiteral("inbox/file%1.txt").arg(i), "settled");
    }
    // The limit is 60 s. Checking 300 files one after another at 500 ms each would take 150 s, so
    // passing also shows that they wait side by side.
    ASSERT_TRUE(QTest::qWaitFor([&] { return handed.size() >= kFiles; }, 4 * kWaitMs));
    // A little more than one 250 ms interval, which gives late duplicates a chance to arrive
    // before the counts are taken.
    QTest::qWait(300);
    for (int i = 0; i < kFiles; ++i) {
        const QString path = inbox + QStringLiteral("/file%1.txt").arg(i);
        EXPECT_EQ(std::count_if(handed.begin(), handed.end(), [&](const auto &h) { return h.first == path; }), 1)
            << path.toStdString();
    }
    EXPECT_EQ(handed.size(), std::size_t{kFiles}) << "the growing file is never handed over";
    // Three equal readings two intervals apart, however many files wait at once.
    EXPECT_GE(*std::min_element(handedAfterMs.begin(), handedAfterMs.end()), 2 * 250);
}

TEST_F(MonitorServiceTest, ARemovedFileIsHandedOverAtOnceAsDeleted) {
    const QString inbox = files.mkdir("inbox");
    const QString existing = files.write("inbox/old.txt", "x");
    saveRule("rule", {inbox});
    // One minute between readings is far beyond the 15 s limit of the wait below. A removal that
    // went through the stability check would miss it.
    settings.stableCheckIntervalMs = 60000;
    start();
    ASSERT_TRUE(waitWatching(inbox));
    ASSERT_TRUE(QFile::remove(existing));
    ASSERT_TRUE(waitHanded(existing, RuleTriggerType::onDeleted));
}

// Files that went away wait for their batch, but a report of another kind hands them over first,
// so reports keep their order; a removal in a protected folder is still dropped.
TEST_F(MonitorServiceTest, RemovalsWaitingInTheirBatchAreHandedOverBeforeTheNextReportAndProtectionHolds) {
    const QString inbox = files.mkdir("inbox");
    const QString locked = files.mkdir("inbox/locked");
    const QString gone = files.write("inbox/gone.txt", "x");
    const QString guarded = files.write("inbox/locked/guarded.txt", "x");
    Rule protection = test::makeRule(QStringLiteral("locked"), kUser, RuleKind::watchdog);
    protection.watchdogType = WatchdogType::dir;
    protection.watchdogNature = WatchdogNature::blacklist;
    protection.target = locked;
    // Put into the store before start(), so the protection is already there when the service
    // begins to judge files.
    db.store().write([&] { db.store().rules().put(protection); });
    saveRule("rule", {inbox});
    // Longer than any wait in this test, so the batch cannot run out by itself. Only the later
    // creation can push the removals out.
    settings.removalBatchMs = 60000;
    start();
    ASSERT_TRUE(waitWatching(inbox));

    ASSERT_TRUE(QFile::remove(guarded));
    ASSERT_TRUE(QFile::remove(gone));
    // Lets the event loop receive both removals, so that an empty `handed` means they are held
    // back and not merely unread.
    QTest::qWait(100);
    EXPECT_TRUE(handed.empty()) << "removals wait for their batch";
    const QString arrived = files.write("inbox/arrived.txt", "x");
    ASSERT_TRUE(waitHanded(arrived, RuleTriggerType::onCreated));
    // The comparison is exact: `gone` comes before `arrived`, and `guarded` is missing although it
    // was removed first.
    EXPECT_EQ(handed, (std::vector<std::pair<QString, RuleTriggerType>>{
                          {gone, RuleTriggerType::onDeleted}, {arrived, RuleTriggerType::onCreated}}));
    EXPECT_EQ(LogCapture::count("看门狗拦截: 跳过保护路径文件 - " + guarded), 1);
}

TEST_F(MonitorServiceTest, EachFolderHasItsOwnDebounceWindow) {
    const QString slow = files.mkdir("slow");
    const QString quick = files.mkdir("quick");
    saveRule("slow", {slow}, "event", 30);
    saveRule("quick", {quick}, "event", 0);
    MonitorService &m = start();
    ASSERT_TRUE(waitWatching(slow) && waitWatching(quick));
    EXPECT_EQ(m.debounceSecondsOf(slow), 30) << "taken from the stored rule";
    // A debounce of 0 leaves no entry for the folder, so the service's default window applies
    // there. Setting 0 explicitly, as below, gives the same result.
    EXPECT_EQ(m.debounceSecondsOf(quick), std::nullopt);
    m.updateDebounceForPath(quick, 0);
    EXPECT_EQ(m.debounceSecondsOf(quick), std::nullopt);

    const QString inSlow = files.write("slow/a.txt", "1");
    const QString inQuick = files.write("quick/a.txt", "1");
    ASSERT_TRUE(waitHanded(inSlow, RuleTriggerType::onCreated));
    ASSERT_TRUE(waitHanded(inQuick, RuleTriggerType::onCreated));
    // Just past the default window of 1 s but far inside the 30 s of `slow`, so the same kind of
    // change passes in one folder and is skipped in the other.
    QTest::qWait(1100);
    files.write("slow/a.txt", "22");
    files.write("quick/a.txt", "22");
    ASSERT_TRUE(waitHanded(inQuick, RuleTriggerType::onModified)) << "past the default window of 1 s";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return LogCapture::count("事件过于频繁，跳过: " + inSlow + " (防抖: 30s)") > 0; }, kWaitMs));
    // Checked only after the skip was logged. Before that, a count of 0 might just mean that the
    // event had not arrived yet.
    EXPECT_EQ(handedCount(inSlow, RuleTriggerType::onModified), 0);
}

TEST_F(MonitorServiceTest, AnEleventhUnsettledFileIsGivenUpWhileTenRetriesWait) {
    const QString inbox = files.mkdir("inbox");
    saveRule("rule", {inbox});
    // A waiting retry keeps its place for a minute, so all ten places stay taken while the
    // eleventh file is judged.
    settings.stableRetryDelayMs = 60000;
    settings.stableCheckIntervalMs = 250;
    MonitorService &m = start();
    ASSERT_TRUE(waitWatching(inbox));

    QStringList paths;
    for (int i = 0; i < 11; ++i) {
        paths << inbox + QStringLiteral("/part%1.bin").arg(i);
        // Opening for writing creates the empty file, and the temporary QFile closes it at once.
        // The growth comes from the writer thread below.
        QFile(paths.last()).open(QIODevice::WriteOnly);
    }
    GrowingFiles growing(paths);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return LogCapture::count("并发重试达上限 (10)，跳过: ") >= 1; }, kWaitMs));
    EXPECT_EQ(m.pendingStableRetries(), 10);
    EXPECT_TRUE(handed.empty());
}

// The folder does not exist, so each start fails. With a step of 20 ms the waits are 20, 40, 60,
// 80 and 100 ms, 300 ms in all.
TEST_F(MonitorServiceTest, AWatcherThatCannotStartIsRestartedFiveTimesWithGrowingWaitsThenGivenUp) {
    const QString missing = files.file("not-yet");
    saveRule("rule", {missing});
    MonitorService &m = start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return LogCapture::count("Watcher 连续重启超过 5 次，放弃重启: " + missing) == 1; }, kWaitMs));
    for (int n = 1; n <= 5; ++n) {
        // Default formatting keeps six significant digits, which hides binary rounding: 3 * 0.02
        // comes out as "0.06", as in the log.
        const QString wait = QString::number(n * 0.02);
        EXPECT_EQ(LogCapture::count(QStringLiteral("将在 %1s 后尝试重启 watcher (%2/5): ").arg(wait).arg(n) +
                                    missing),
                  1);
    }
    // Six failures: the first start plus five restarts.
    EXPECT_EQ(LogCapture::count("创建 watcher 失败: " + missing), 6);
    EXPECT_FALSE(m.isWatching(missing));
    EXPECT_FALSE(m.isRestarting(missing));

    // A later refresh starts it again with the count back at zero.
    QDir().mkpath(missing);
    // A refresh inside the gap would be folded into a later one; waiting it out lets this refresh
    // act at once.
    QTest::qWait(settings.refreshGapMs);
    test::awaitTask(m.refreshMonitoring());
    ASSERT_TRUE(waitWatching(missing));
    EXPECT_EQ(m.restartAttempts(missing), 0);
}

TEST_F(MonitorServiceTest, AWatchedFolderThatGoesAwayIsWatchedAgainOnceBackAlsoAfterASecondSignIn) {
    const QString inbox = files.mkdir("inbox");
    saveRule("rule", {inbox});
    // Restarts spread over seconds, so the folder is back before they are given up.
    settings.restartStepMs = 500;
    MonitorService &m = start();
    ASSERT_TRUE(waitWatching(inbox));
    // The same object is disposed and initialised again, so whatever dispose() clears must not
    // keep init() from starting watchers a second time.
    m.dispose();
    EXPECT_TRUE(m.watchedFolders().isEmpty());
    test::awaitTask(m.init());
    ASSERT_TRUE(waitWatching(inbox));

    ASSERT_TRUE(QDir(inbox).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogCapture::count("Watcher 流关闭: " + inbox) == 1; }, kWaitMs));
    QDir().mkpath(inbox);
    ASSERT_TRUE(waitWatching(inbox));
    const QString file = files.write("inbox/back.txt", "x");
    ASSERT_TRUE(waitHanded(file, RuleTriggerType::onCreated));
}

// No rule is saved, so init() has no folder to watch and the single start line can only come from
// the two direct calls.
TEST_F(MonitorServiceTest, TwoStartsOfOneFolderGiveOneWatcher) {
    const QString inbox = files.mkdir("inbox");
    MonitorService &m = start();
    // A QCoro task begins to run when it is called, not when it is awaited. Both starts are thus
    // under way before either is waited for.
    QCoro::Task<void> first = m.startMonitoring(inbox);
    QCoro::Task<void> second = m.startMonitoring(inbox);
    test::awaitTask(std::move(first));
    test::awaitTask(std::move(second));
    EXPECT_EQ(m.watchedFolders(), QStringList{inbox});
    EXPECT_EQ(LogCapture::count("已启动目录监听: "), 1);
}

TEST_F(MonitorServiceTest, ARefreshSoonAfterAnotherStillReachesTheWatchers) {
    const QString first = files.mkdir("first");
    const QString second = files.mkdir("second");
    saveRule("first", {first});
    // Wide enough that the refreshes below fall inside it however busy the machine is.
    settings.refreshGapMs = 5000;
    MonitorService &m = start();
    test::awaitTask(m.refreshMonitoring());
    ASSERT_TRUE(waitWatching(first));
    saveRule("second", {second});
    // Both calls fall inside the 5 s gap and are folded into one update. waitWatching() allows 15
    // s, enough for that update to come after the gap.
    test::awaitTask(m.refreshMonitoring());
    test::awaitTask(m.refreshMonitoring());
    ASSERT_TRUE(waitWatching(second));
    EXPECT_EQ(LogCapture::count("监控服务已更新: "), 3) << "init, the first refresh, one folded refresh";
}

TEST_F(MonitorServiceTest, AQueueOverflowIsFollowedByARescanSoNoFileIsMissed) {
    const QString inbox = files.mkdir("inbox");
    saveRule("rule", {inbox});
    start();
    ASSERT_TRUE(waitWatching(inbox));
    // Made without returning to the loop: more events than the system queues.
    QStringList paths;
    for (int i = 0; i < 9000; ++i) {
        paths << inbox + QStringLiteral("/f%1.txt").arg(i);
        QFile file(paths.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return handed.size() >= 9000u; }, 60000));
    EXPECT_GE(LogCapture::count("事件队列溢出，重新扫描目录: " + inbox), 1);
    // A rescan may report a file that an event already reported, so `handed` can hold more entries
    // than there are files. The set counts distinct paths.
    QSet<QString> seen;
    for (const auto &[path, trigger] : handed) {
        seen.insert(path);
    }
    EXPECT_EQ(seen.size(), 9000);
}

} // namespace
} // namespace quillmarsh
