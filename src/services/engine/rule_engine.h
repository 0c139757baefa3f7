#pragma once

#include "data/models/enums/stored_enums.h"
#include "data/models/operation_log.h"
#include "data/models/rule.h"
#include "platform/date_time.h"
#include "services/actions/execution_context.h"
#include "services/actions/scan_move_batch.h"
#include "services/actions/step_handler_group.h"
#include "services/conditions/condition_evaluator.h"
#include "services/engine/event_rule_index.h"
#include "services/engine/runs_under_way.h"

#include <QHash>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillmarsh {

class ActionExecutor;
class Store;
namespace platform {
class FolderNames;
}
class WatchdogService;

// The answer of one rule run on one file.
struct ProcessResult {
    // The rule ran (or, in a dry run, would run) without error.
    bool success = false;
    // Set on success only.
    std::optional<Rule> matchedRule;
    // Why it did not run or what failed; absent on success.
    std::optional<QString> resultMessage;
    // False only when the rule's conditions did not match the file.
    bool conditionsMatched = false;
    // The ids of the run-log records a real executeRule run stored, in the order the run wrote
    // them; all are stored before the run answers.
    std::vector<int64_t> operationLogIds = {};
    // A successful run whose chain the executor's loop fuse stopped before its first step: the
    // file was produced by a step moments ago, and nothing ran.
    bool stoppedByLoopFuse = false;
    // A successful run whose chain found no file where it was sent (gone since a scan listed it,
    // or its folder no longer the one listed): nothing ran.
    bool foundNoFile = false;
    // A failed run whose step the store refused for want of room on its disk.
    bool storeDiskFull = false;
};

// The counts of one full scan of a rule's source folders.
struct FullScanResult {
    int executed = 0;
    int failed = 0;
    // Equal to executed.
    int matched = 0;
    int totalScanned = 0;

    friend bool operator==(const FullScanResult &, const FullScanResult &) = default;
};

// Counts one file's answer into a scan's counts: a run with a matched rule is executed, a
// failure after the conditions matched is failed, a non-match counts for nothing, and so does a
// run that found no file (nothing happened to it).
void tallyScanResult(FullScanResult &counts, const ProcessResult &result);

// One event the engine fuse suppressed; only counted.
struct EngineFuseLog {};

// How executeRule runs: a dry run changes nothing; without a context the run is a user's run
// (every confirmation granted) on behalf of uid.
struct ExecuteRuleOptions {
    bool dryRun = false;
    std::optional<ExecutionContext> executionContext = std::nullopt;
    std::optional<QString> uid = std::nullopt;
};

// How executeFullScan runs: a dry run changes nothing; onFolderListed hears of each folder once
// listed (with its number of files, 0 for a folder that does not exist); the observer sees each
// tested file's answer and ends the scan by answering false.
struct FullScanOptions {
    bool dryRun = false;
    std::function<void(const QString &folder, int fileCount)> onFolderListed = nullptr;
    std::function<bool(const QString &path, const ProcessResult &result)> observer = nullptr;
};

// Decides which automatic rule applies to a file and has the action executor run its chain:
// for real-time events and retries (process), for one chosen rule (executeRule: manual, agent
// and wizard test runs) and for every file of a rule's folders (executeFullScan). Repeat guards
// keep a path that a chain just handled, or that an undo just restored, away from the
// real-time road for a while.
class RuleEngine {
public:
    using Clock = std::function<DateTime()>;
    // Reads the enabled automatic rules of a user (all users when absent), by ascending priority;
    // the store answers at once, so an event that no rule takes waits for nothing.
    using RuleSource = std::function<QList<Rule>(const std::optional<QString> &uid)>;
    // Stores one run-log record and answers its id.
    using LogStore = std::function<QCoro::Task<int64_t>(OperationLog record)>;

    static constexpr int64_t kEngineFuseSeconds = 5;
    static constexpr int64_t kUndoCooldownSeconds = 30 * 60;
    static constexpr int kCleanupIntervalMs = 30000;
    static constexpr size_t kMaxFuseLogs = 100;

    // The engine over the open store, with the shared executor and protection check.
    RuleEngine(Store &store, ActionExecutor &executor, WatchdogService &watchdog, Clock clock = &DateTime::now);
    // The same with the rule lookup and the log store given directly.
    RuleEngine(RuleSource rules, LogStore logs, ActionExecutor &executor, WatchdogService &watchdog,
               Clock clock = &DateTime::now);
    // The engine the composition root built.
    static RuleEngine &instance();
    RuleEngine(const RuleEngine &) = delete;
    RuleEngine &operator=(const RuleEngine &) = delete;

    // Real-time processing is allowed between activate() (after sign-in) and deactivate()
    // (sign-out, which also forgets fingerprints, fuse records and cooldowns).
    void activate();
    void deactivate();
    bool isActive() const { return isActive_; }

    // One file event (or due retry): runs the chain of the first of the user's enabled rules in
    // the event trigger mode (as the folder watcher takes them) whose triggers, source folders,
    // destinations and conditions fit. The protection check comes once some rule takes the event,
    // before any condition reads the file. Raises only when the rule lookup or a condition
    // evaluation raises; a failing chain is logged, never raised.
    QCoro::Task<void> process(QString filePath, RuleTriggerType trigger, std::optional<QString> uid);

    // One chosen rule on one file, whatever the engine's state and the rule's triggers and
    // folders. Raises only when the condition evaluation raises.
    QCoro::Task<ProcessResult> executeRule(QString filePath, Rule rule, ExecuteRuleOptions options = {});
    // executeRule on a file met already (its path made normal and its status read once, shared
    // with the chain).
    QCoro::Task<ProcessResult> executeRuleOn(FileHandle file, Rule rule, ExecuteRuleOptions options);

    // The rule over every file of its source folders but those under one of its own
    // destinations and those every run skips (FileFilter::shouldIgnore). Raises when listing a
    // folder fails.
    QCoro::Task<FullScanResult> executeFullScan(Rule rule, std::optional<QString> uid,
                                                FullScanOptions scanOptions = {});

    // The full scans under way, and the batch runs of the tool road, which enter themselves here.
    RunsUnderWay &runsUnderWay() { return runsUnderWay_; }

    // A path an undo has just restored: process() leaves it alone for 30 minutes.
    void recordUndoFingerprint(const QString &path);
    // recordUndoFingerprint of where a successful undo of the record put the file back (its
    // restored path, else the record's source path).
    void recordUndoOf(const OperationLog &record, const UndoResult &undo);

    // What the 30 s timer does: forgets fingerprints older than 5 s and cooldowns older than
    // 30 minutes.
    void cleanUp();
    // The 30 s timer runs from here on (window mode); a new engine has none running.
    void startCleanupTimer();
    bool isCleanupTimerRunning() const { return cleanupTimer_.isActive(); }

    // The rule's conditions on the file as every run judges them: its condition tree when it has
    // one, else its flat condition list, under its match mode.
    QCoro::Task<EvaluationResult> evaluateRuleConditions(const Rule &rule, const FileHandle &file);
    // The same answered at once, when no leaf reads the file's content and the tree has no groups;
    // absent otherwise. The file's handle is shared by all rules of one event.
    std::optional<EvaluationResult> evaluateRuleConditionsNow(const Rule &rule, const FileHandle &file);

    size_t engineFuseLogCount() const { return engineFuseLogs_.size(); }
    size_t engineFingerprintCount() const { return engineFingerprints_.size(); }
    size_t undoCooldownCount() const { return undoCooldowns_.size(); }

private:
    bool isEngineFuseTriggered(const QString &key, const DateTime &now);
    bool isUndoCooldownActive(const QString &key, const DateTime &now) const;
    // Those of the rules that cover the file (coversFile), in their order: of the user's enabled
    // automatic rules that take the event (eventRules_), those that take this file.
    static QList<Rule> rulesCovering(const QList<Rule> &rules, const FileHandle &file);
    // The first of them whose conditions match the file.
    QCoro::Task<std::optional<Rule>> firstMatching(QList<Rule> candidates, FileHandle file);
    // Whether the file lies in the rule's source folders and under none of its destinations.
    static bool coversFile(const Rule &rule, const FileHandle &file);
    QCoro::Task<void> runRealTimeChain(FileHandle file, Rule rule, std::optional<QString> uid);
    // The answer of a run whose rule does not run on the file: its conditions do not match or the
    // protection check refuses it (for a file of an opened folder, through the folder's verdict);
    // none when the rule runs. The protection rules are loaded first unless the caller says they
    // are (a batched scan loads them as a batch's first file is judged).
    QCoro::Task<std::optional<ProcessResult>> refusal(const FileHandle &file, const Rule &rule,
                                                      const platform::OpenedFolder *folder = nullptr,
                                                      bool protectionLoaded = false);
    struct ScanTally;
    // Lists each source folder of the rule and runs its files, through the batch when there is one.
    QCoro::Task<void> scanFolders(const Rule &rule, const QHash<QString, bool> &subfolderSettings,
                                  const ExecuteRuleOptions &options, const ExecutionContext &context,
                                  std::shared_ptr<platform::FolderNames> folderNames, ScanMoveBatch *batch,
                                  ScanTally &tally);
    // One file of a scan with a move batch: refused, joining the batch (which runs first when due),
    // or run through its chain.
    QCoro::Task<void> scanFileInBatch(ScanMoveBatch &batch, const FileHandle &file, const Rule &rule,
                                      const ExecutionContext &context,
                                      std::shared_ptr<platform::FolderNames> folderNames, ScanTally &tally);
    // Runs the batch, under the protection rules and mounts as they stand now.
    QCoro::Task<void> runBatch(ScanMoveBatch &batch, const Rule &rule, const ExecutionContext &context,
                               std::shared_ptr<platform::FolderNames> folderNames, ScanTally &tally);
    // Runs the batch and awaits all its moves being made and recorded, also when running it fails;
    // a scan its observer ended leaves the moves gathered, and those handed back, where they are.
    QCoro::Task<void> finishBatch(ScanMoveBatch &batch, const Rule &rule, const ExecutionContext &context,
                                  std::shared_ptr<platform::FolderNames> folderNames, ScanTally &tally);
    // Tallies what a batch run recorded; the moves it handed back run through their chains.
    QCoro::Task<void> takeRun(ScanMoveBatch::Run run, const Rule &rule, const ExecutionContext &context,
                              std::shared_ptr<platform::FolderNames> folderNames, ScanTally &tally);
    // Tallies each recorded move of a batch as a successful run of the rule.
    static void hearSettled(const QList<ScanMoveBatch::Settled> &settled, const Rule &rule, ScanTally &tally);
    // How a chain run ended: the error text of a chain that raised, and whether the loop fuse
    // stopped it before its first step.
    struct ChainEnd {
        std::optional<QString> failure;
        bool stoppedByLoopFuse = false;
        bool foundNoFile = false;
        bool storeDiskFull = false;
    };
    // Runs the rule's actions, handing their records to log.
    QCoro::Task<ChainEnd> runActions(const FileHandle &file, const Rule &rule,
                                                   const ExecutionContext &context, const LogCallback &log);
    QCoro::Task<ProcessResult> runChain(FileHandle file, Rule rule, ExecutionContext context,
                                        std::optional<QString> uid);
    // Fills in a missing owner and stores the record without holding up the chain.
    void storeLogInBackground(OperationLog record, std::optional<QString> uid);
    // Fills in a missing owner and starts storing the record; the task answers its id.
    QCoro::Task<int64_t> storeRecord(OperationLog record, std::optional<QString> uid);
    QCoro::Task<void> storeLog(OperationLog record);

    RuleSource rules_;
    EventRuleIndex eventRules_;
    LogStore logs_;
    ActionExecutor &executor_;
    WatchdogService &watchdog_;
    Clock clock_;
    ConditionEvaluator conditionEvaluator_;
    QHash<QString, DateTime> engineFingerprints_;
    std::deque<EngineFuseLog> engineFuseLogs_;
    bool isActive_ = false;
    QHash<QString, DateTime> undoCooldowns_;
    QTimer cleanupTimer_;
    RunsUnderWay runsUnderWay_;
};

} // namespace quillmarsh
