/*
 * Checks what a CompositionRoot builds, what start() adds in each run mode, and how long the
 * services' instance() accessors work. Each test builds its own root and drives the real services
 * through it, with files in a temporary folder. Construction alone must be enough to run a rule,
 * while background work waits for start() in window mode.
 */
#include "app/composition_root.h"

#include "core/state_error.h"
#include "data/repositories/intent_repository.h"
#include "data/services/database_service.h"
#include "data/store_fixture.h"
#include "services/actions/action_executor.h"
#include "services/automation/monitor_service.h"
#include "services/automation/retry_queue_manager.h"
#include "services/automation/scheduler_service.h"
#include "services/engine/rule_engine.h"
#include "services/protection/watchdog_service.h"
#include "services/recent_paths_service.h"
#include "support/await_task.h"
#include "support/test_environment.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace quillmarsh {
namespace {

using test::TempFolder;

// Nothing of the automation runs: no timer, watcher, scanner or scheduled rule.
void expectNothingStarted(CompositionRoot &root) {
    EXPECT_FALSE(root.ruleEngine().isCleanupTimerRunning());
    EXPECT_FALSE(root.actionExecutor().isFingerprintCleanupTimerRunning());
    EXPECT_FALSE(root.retryQueue().isScannerRunning());
    EXPECT_TRUE(root.monitor().watchedFolders().isEmpty());
    EXPECT_EQ(root.scheduler().pendingTimerCount(), 0);
}

// start() is never called here, so the rule runs on construction alone, and running it must not
// start any background work as a side effect.
TEST(CompositionRootTest, BuiltButNotStartedRunsARuleByHandWithNothingStarted) {
    CompositionRoot root;
    TempFolder folder;
    const QString file = folder.write(QStringLiteral("in/report.pdf"), "pdf");
    Rule rule = test::makeRule(QStringLiteral("by-hand"), std::nullopt);
    // No action type is set; the default one moves the file, as the checks below show. The
    // destination is a folder and the file keeps its name: in/report.pdf becomes out/report.pdf.
    ActionItem move;
    move.destination = folder.mkdir(QStringLiteral("out"));
    rule.actions = {move};

    const ProcessResult result = test::awaitTask(root.ruleEngine().executeRule(file, rule));

    EXPECT_TRUE(result.success) << result.resultMessage.value_or(QString()).toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("out/report.pdf"))));
    expectNothingStarted(root);
}

// The inner block ends the root's life before the last two checks, which need it gone.
TEST(CompositionRootTest, InstancesAreWhatTheRootBuiltAndOnlyWhileItLives) {
    {
        CompositionRoot root;
        EXPECT_TRUE(root.database().isOpen());
        // Addresses are compared, so an equal but separate second object would fail.
        EXPECT_EQ(&DatabaseService::instance(), &root.database());
        EXPECT_EQ(&WatchdogService::instance(), &root.watchdog());
        EXPECT_EQ(&ActionExecutor::instance(), &root.actionExecutor());
        EXPECT_EQ(&RuleEngine::instance(), &root.ruleEngine());
        EXPECT_EQ(&RetryQueueManager::instance(), &root.retryQueue());
        EXPECT_EQ(&MonitorService::instance(), &root.monitor());
        EXPECT_EQ(&SchedulerService::instance(), &root.scheduler());
        EXPECT_EQ(&RecentPathsService::instance(), &root.recentPaths());
    }
    // With the root destroyed, instance() must throw instead of building a new service or
    // returning a dead one.
    EXPECT_THROW(RuleEngine::instance(), StateError);
    EXPECT_THROW(DatabaseService::instance(), StateError);
}

// Starts the same root twice, first for the command line and then for the window, so the
// difference between the checks comes from the mode alone.
TEST(CompositionRootTest, WindowModeSettlesCutShortOperationsThenStartsTheCleanUpTimers) {
    CompositionRoot root;
    // A move a killed run left with half a copy under its temporary name.
    TempFolder folder;
    const QString source = folder.write(QStringLiteral("in/a.pdf"), "pdf");
    const QString partial = folder.write(QStringLiteral("out/.quillmarsh-part-1"), "p");
    FileIntent cutShort;
    cutShort.kind = QString::fromLatin1(FileIntent::kMove);
    cutShort.sourcePath = source;
    cutShort.targetPath = folder.file(QStringLiteral("out/a.pdf"));
    cutShort.temporaryPath = partial;
    IntentRepository intents(root.database().store());
    // Opened before either start, since start() is what has to find it.
    intents.open(cutShort);

    root.start(RunMode::commandLine);
    expectNothingStarted(root);
    // A command-line start leaves the unfinished move alone: its intent is still open.
    EXPECT_EQ(intents.openIntents().size(), 1);

    root.start(RunMode::window);

    // Settling undoes this move instead of finishing it: the partial copy is deleted, the source
    // stays and the intent is closed.
    EXPECT_TRUE(intents.openIntents().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_TRUE(QFileInfo::exists(source));

    // Only the two clean-up timers differ from expectNothingStarted(), so its remaining three
    // checks are repeated here one by one.
    EXPECT_TRUE(root.ruleEngine().isCleanupTimerRunning());
    EXPECT_TRUE(root.actionExecutor().isFingerprintCleanupTimerRunning());
    EXPECT_FALSE(root.retryQueue().isScannerRunning());
    EXPECT_TRUE(root.monitor().watchedFolders().isEmpty());
    EXPECT_EQ(root.scheduler().pendingTimerCount(), 0);
}

} // namespace
} // namespace quillmarsh
