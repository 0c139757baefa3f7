#include "services/engine/rule_engine.h"

#include "core/app_logger.h"
#include "core/detached_task.h"
#include "core/error_text.h"
#include "core/file_filter.h"
#include "core/loop_turns.h"
#include "core/service_slot.h"
#include "data/repositories/log_repository.h"
#include "data/repositories/rule_list_memo.h"
#include "data/repositories/rule_repository.h"
#include "data/services/database_service.h"
#include "data/services/store/database_error.h"
#include "data/services/store/store.h"
#include "platform/folder_names.h"
#include "platform/path_rules.h"
#include "services/actions/action_executor.h"
#include "services/actions/protection_gate.h"
#include "services/actions/scan_move_batch.h"
#include "services/engine/rule_file_listing.h"
#include "services/engine/rule_scope.h"
#include "services/protection/watchdog_service.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <utility>

// Paths are the keys of the repeat guards exactly as the watcher reports them: on this platform
// two names that differ in case are two files.
namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("RuleEngine");

const DebugLine debugLine(kTag);

bool isWithin(const DateTime &since, const DateTime &now, int64_t seconds) {
    return since.microsTo(now) < seconds * 1000000;
}

ProcessResult answer(bool success, std::optional<Rule> rule, std::optional<QString> message, bool matched) {
    return {success, std::move(rule), std::move(message), matched};
}

QCoro::Task<int64_t> addLog(Store &store, OperationLog record) {
    co_return LogRepository(store).addLog(record);
}

// Whether the folder is one of the folders, lies within one, or holds one (real paths; an empty
// one for a folder that does not exist overlaps none).
bool overlapsAny(const QString &folder, const QStringList &folders) {
    return !folder.isEmpty() && std::any_of(folders.cbegin(), folders.cend(), [&folder](const QString &other) {
               return path_rules::equals(folder, other) || path_rules::isInside(folder, other) ||
                      path_rules::isInside(other, folder);
           });
}

// The rule's condition tree, when it has one in place of its flat list.
std::optional<QString> conditionTreeOf(const Rule &rule) {
    const QString tree = rule.conditionsJson.value_or(QString());
    if (tree.isEmpty() || tree == QStringLiteral("[]")) {
        return std::nullopt;
    }
    return tree;
}

} // namespace

RuleEngine::RuleEngine(Store &store, ActionExecutor &executor, WatchdogService &watchdog, Clock clock)
    : RuleEngine([rules = std::make_shared<RuleListMemo>(store, &RuleListMemo::enabled)](
                     const std::optional<QString> &uid) { return rules->of(uid); },
                 [&store](OperationLog record) { return addLog(store, std::move(record)); }, executor,
                 watchdog, std::move(clock)) {}

RuleEngine::RuleEngine(RuleSource rules, LogStore logs, ActionExecutor &executor, WatchdogService &watchdog,
                       Clock clock)
    : rules_(std::move(rules)), logs_(std::move(logs)), executor_(executor), watchdog_(watchdog),
      clock_(std::move(clock)) {
    cleanupTimer_.setInterval(kCleanupIntervalMs);
    QObject::connect(&cleanupTimer_, &QTimer::timeout, [this] { cleanUp(); });
}

void RuleEngine::startCleanupTimer() {
    cleanupTimer_.start();
}

RuleEngine &RuleEngine::instance() {
    return ServiceSlot<RuleEngine>::get("RuleEngine");
}

void RuleEngine::activate() {
    isActive_ = true;
}

void RuleEngine::deactivate() {
    isActive_ = false;
    engineFingerprints_.clear();
    engineFuseLogs_.clear();
    undoCooldowns_.clear();
}

void RuleEngine::recordUndoFingerprint(const QString &path) {
    undoCooldowns_.insert(path, clock_());
    debugLine([&] { return QStringLiteral("Undo fingerprint recorded: %1 (cooldown: 30min)").arg(path); });
}

void RuleEngine::recordUndoOf(const OperationLog &record, const UndoResult &undo) {
    const QString restored = undo.restoredPath.value_or(record.sourcePath);
    if (undo.success && !restored.isEmpty()) {
        recordUndoFingerprint(restored);
    }
}

void RuleEngine::cleanUp() {
    const DateTime now = clock_();
    engineFingerprints_.removeIf(
        [&](const auto &entry) { return !isWithin(entry.value(), now, kEngineFuseSeconds); });
    undoCooldowns_.removeIf(
        [&](const auto &entry) { return !isWithin(entry.value(), now, kUndoCooldownSeconds); });
}

bool RuleEngine::isEngineFuseTriggered(const QString &key, const DateTime &now) {
    const auto found = engineFingerprints_.constFind(key);
    if (found == engineFingerprints_.cend() || !isWithin(*found, now, kEngineFuseSeconds)) {
        return false;
    }
    engineFuseLogs_.push_back({});
    if (engineFuseLogs_.size() > kMaxFuseLogs) {
        engineFuseLogs_.pop_front();
    }
    return true;
}

bool RuleEngine::isUndoCooldownActive(const QString &key, const DateTime &now) const {
    const auto found = undoCooldowns_.constFind(key);
    return found != undoCooldowns_.cend() && isWithin(*found, now, kUndoCooldownSeconds);
}

QCoro::Task<void> RuleEngine::process(QString filePath, RuleTriggerType trigger, std::optional<QString> uid) {
    debugLine(
        [&] { return QStringLiteral("开始处理文件: %1 (trigger=%2)").arg(filePath, enumText(trigger)); });
    if (!isActive_ || FileFilter::isSystemFile(filePath)) {
        co_return;
    }
    const DateTime now = clock_();
    if (isEngineFuseTriggered(filePath, now)) {
        debugLine([&] {
            return QStringLiteral("RuleEngine 熔断: 5秒内重复处理同一路径 - %1 | FuseTriggered")
                .arg(filePath);
        });
        co_return;
    }
    if (isUndoCooldownActive(filePath, now)) {
        debugLine([&] { return QStringLiteral("RuleEngine 跳过: 用户撤销冷却期内 - %1").arg(filePath); });
        co_return;
    }
    // The rules come before the protection check: a file that no rule takes (above all the
    // reports of the files a run has just moved out of a watched folder) costs no check.
    const QList<Rule> rules = rules_(uid);
    const QList<Rule> ofTheKind = eventRules_.taking(rules, trigger);
    if (ofTheKind.isEmpty()) {
        co_return;
    }
    // Made normal once here; the rules and the chain share it and the file's status.
    const FileHandle file(filePath);
    const QList<Rule> candidates = rulesCovering(ofTheKind, file);
    if (candidates.isEmpty()) {
        co_return;
    }
    co_await watchdog_.ensureLoaded();
    const WatchdogCheckResult protection = watchdog_.check(file);
    if (!protection.allowed) {
        debugLine([&] {
            return QStringLiteral("看门狗拦截: %1 - %2 | %1")
                .arg(protection.reason.value_or(QString()), filePath);
        });
        co_return;
    }
    const std::optional<Rule> match = co_await firstMatching(candidates, file);
    if (match) {
        debugLine([&] { return QStringLiteral("规则匹配成功: %1").arg(match->name); });
        co_await runRealTimeChain(file, *match, uid);
    }
}

QList<Rule> RuleEngine::rulesCovering(const QList<Rule> &rules, const FileHandle &file) {
    QList<Rule> covering;
    for (const Rule &rule : rules) {
        if (coversFile(rule, file)) {
            covering.append(rule);
        }
    }
    return covering;
}

QCoro::Task<std::optional<Rule>> RuleEngine::firstMatching(QList<Rule> candidates, FileHandle file) {
    for (const Rule &rule : std::as_const(candidates)) {
        // Most rules answer at once; only a rule that reads the file's content, or joins groups,
        // waits for its answer.
        std::optional<EvaluationResult> conditions = evaluateRuleConditionsNow(rule, file);
        if (!conditions) {
            conditions = co_await evaluateRuleConditions(rule, file);
        }
        if (conditions->matches) {
            co_return rule;
        }
    }
    co_return std::nullopt;
}

bool RuleEngine::coversFile(const Rule &rule, const FileHandle &file) {
    return rule_scope::isInSourceScope(file.path(), rule, rule_scope::parseSubfolderMeta(rule.sourceDirsMeta)) &&
           !rule_scope::isCoveredByDestination(file, rule);
}

std::optional<EvaluationResult> RuleEngine::evaluateRuleConditionsNow(const Rule &rule, const FileHandle &file) {
    if (const std::optional<QString> tree = conditionTreeOf(rule)) {
        return conditionEvaluator_.evaluateFromConditionsJsonNow(*tree, file, rule.matchMode);
    }
    return conditionEvaluator_.evaluateChainNow(rule.conditions, rule.matchMode, file);
}

QCoro::Task<EvaluationResult> RuleEngine::evaluateRuleConditions(const Rule &rule, const FileHandle &file) {
    if (const std::optional<QString> tree = conditionTreeOf(rule)) {
        co_return co_await conditionEvaluator_.evaluateFromConditionsJson(*tree, file, rule.matchMode);
    }
    co_return co_await conditionEvaluator_.evaluateChain(rule.conditions, rule.matchMode, file);
}

QCoro::Task<RuleEngine::ChainEnd> RuleEngine::runActions(const FileHandle &file, const Rule &rule,
                                                         const ExecutionContext &context, const LogCallback &log) {
    ChainEnd end;
    try {
        const ChainOutcome outcome = co_await executor_.executeChainOn(file, rule.actions, rule, log, context);
        end.stoppedByLoopFuse = outcome.stoppedByLoopFuse;
        end.foundNoFile = outcome.foundNoFile;
    } catch (const std::exception &error) {
        end.failure = errorText(error);
        end.storeDiskFull = isStoreDiskFull(std::current_exception());
    }
    co_return end;
}

QCoro::Task<void> RuleEngine::runRealTimeChain(FileHandle file, Rule rule, std::optional<QString> uid) {
    const ExecutionContext context = ExecutionContext::uiExecution(uid);
    // Arguments of a co_awaited call are named, never temporaries: GCC 12 destroys a temporary
    // argument of a coroutine twice.
    const LogCallback log = [this, uid](const OperationLog &record) { storeLogInBackground(record, uid); };
    const ChainEnd end = co_await runActions(file, rule, context, log);
    const std::optional<QString> &failure = end.failure;
    if (!failure) {
        engineFingerprints_.insert(file.path(), clock_());
        co_return;
    }
    debugLine([&] { return QStringLiteral("❌ 执行失败: %1").arg(*failure); });
    if (auto *logger = AppLogger::instance()) {
        logger->error(kTag, QStringLiteral("规则执行失败"), failure, std::nullopt, true);
    }
}

QCoro::Task<ProcessResult> RuleEngine::executeRule(QString filePath, Rule rule, ExecuteRuleOptions options) {
    FileHandle file(std::move(filePath));
    co_return co_await executeRuleOn(std::move(file), std::move(rule), std::move(options));
}

QCoro::Task<ProcessResult> RuleEngine::executeRuleOn(FileHandle file, Rule rule, ExecuteRuleOptions options) {
    debugLine([&] { return QStringLiteral("手动执行规则: %1").arg(rule.name); });
    std::optional<ProcessResult> refused = co_await refusal(file, rule);
    if (refused) {
        co_return std::move(*refused);
    }
    if (options.dryRun) {
        co_await executor_.dryRun(file.path(), rule.actions, rule);
        co_return answer(true, rule, std::nullopt, true);
    }
    ExecutionContext context = options.executionContext.value_or(ExecutionContext::uiExecution(options.uid));
    const std::optional<QString> uid = options.uid ? options.uid : context.uid();
    co_return co_await runChain(std::move(file), std::move(rule), std::move(context), uid);
}

QCoro::Task<std::optional<ProcessResult>> RuleEngine::refusal(const FileHandle &file, const Rule &rule,
                                                              const platform::OpenedFolder *folder,
                                                              bool protectionLoaded) {
    const EvaluationResult conditions = co_await evaluateRuleConditions(rule, file);
    if (!conditions.matches) {
        co_return answer(false, std::nullopt, QStringLiteral("条件不匹配: ") + conditions.reason, false);
    }
    if (!protectionLoaded) {
        co_await watchdog_.ensureLoaded();
    }
    const WatchdogCheckResult protection = folder ? watchdog_.check(file, *folder) : watchdog_.check(file);
    if (!protection.allowed) {
        co_return answer(false, std::nullopt,
                         QStringLiteral("看门狗拦截: ") + protection.reason.value_or(QString()), true);
    }
    co_return std::nullopt;
}

QCoro::Task<ProcessResult> RuleEngine::runChain(FileHandle file, Rule rule, ExecutionContext context,
                                                std::optional<QString> uid) {
    // The chain hands its records over without waiting; their ids are gathered once it is done.
    auto storing = std::make_shared<std::vector<QCoro::Task<int64_t>>>();
    const LogCallback log = [this, uid, storing](const OperationLog &record) {
        storing->push_back(storeRecord(record, uid));
    };
    const ChainEnd end = co_await runActions(file, rule, context, log);
    const std::optional<QString> &failure = end.failure;
    std::vector<int64_t> ids;
    for (QCoro::Task<int64_t> &stored : *storing) {
        try {
            ids.push_back(co_await std::move(stored));
        } catch (const std::exception &error) {
            debugLine([&] { return QStringLiteral("写入日志失败: ") + errorText(error); });
        }
    }
    if (!failure) {
        ProcessResult result = answer(true, rule, std::nullopt, true);
        result.operationLogIds = std::move(ids);
        result.stoppedByLoopFuse = end.stoppedByLoopFuse;
        result.foundNoFile = end.foundNoFile;
        co_return result;
    }
    const QString message = QStringLiteral("执行失败: ") + *failure;
    OperationLog record = OperationLog::failedStep(rule, ActionType::intercept, file.path(), message, uid);
    record.taskId = context.taskId();
    try {
        ids.push_back(co_await logs_(record));
    } catch (const std::exception &error) {
        debugLine([&] { return QStringLiteral("写入失败日志异常: %1").arg(errorText(error)); });
    }
    ProcessResult result = answer(false, std::nullopt, message, true);
    result.operationLogIds = std::move(ids);
    result.storeDiskFull = end.storeDiskFull;
    co_return result;
}

void RuleEngine::storeLogInBackground(OperationLog record, std::optional<QString> uid) {
    if (!record.uid || record.uid->isEmpty()) {
        record.uid = uid;
    }
    // The chain goes on at once; the record is stored as the store allows.
    startDetached(kTag, storeLog(std::move(record)));
}

QCoro::Task<int64_t> RuleEngine::storeRecord(OperationLog record, std::optional<QString> uid) {
    if (!record.uid || record.uid->isEmpty()) {
        record.uid = std::move(uid);
    }
    const int64_t id = co_await logs_(record);
    co_return id;
}

QCoro::Task<void> RuleEngine::storeLog(OperationLog record) {
    std::optional<QString> failure;
    try {
        const int64_t id = co_await logs_(record);
        debugLine([&] {
            return QStringLiteral("✅ 日志记录成功: ID=%1, UID=%2, Action=%3")
                .arg(id)
                .arg(record.uid.value_or(QString()), enumText(record.actionType));
        });
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (failure) {
        debugLine([&] { return QStringLiteral("❌ 写入日志失败: ") + *failure; });
    }
}

void tallyScanResult(FullScanResult &counts, const ProcessResult &result) {
    ++counts.totalScanned;
    if (result.success && result.matchedRule && !result.foundNoFile) {
        ++counts.executed;
    } else if (result.resultMessage && result.conditionsMatched) {
        ++counts.failed;
    }
    counts.matched = counts.executed;
}

// What a scan has heard so far: its counts, and whether it was ended (by its observer, or asked
// to stop). The observer hears of every file answered, also of those settled after the end.
struct RuleEngine::ScanTally {
    FullScanResult counts;
    const FullScanOptions &options;
    bool ended = false;
    LoopTurns loopTurns;

    void hear(const QString &path, const ProcessResult &result) {
        tallyScanResult(counts, result);
        const bool goOn = !options.observer || options.observer(path, result);
        ended = ended || !goOn;
    }
};

QCoro::Task<FullScanResult> RuleEngine::executeFullScan(Rule rule, std::optional<QString> uid,
                                                        FullScanOptions scanOptions) {
    const rule_scope::SubfolderSettings settings = rule_scope::readSubfolderMetaPrefix(rule.sourceDirsMeta);
    const ExecuteRuleOptions options{.dryRun = scanOptions.dryRun, .uid = uid};
    const ExecutionContext context = ExecutionContext::uiExecution(uid);
    // Each folder's names are read once for the whole scan, for the office lock-file look-ups.
    const auto folderNames = std::make_shared<platform::FolderNames>();
    // Moves on one volume are renamed in batches, one journal commit each; the rest run file by file.
    const std::unique_ptr<ScanMoveBatch> batch = scanOptions.dryRun ? nullptr : executor_.startScanBatch();
    if (batch) {
        // The rules are loaded: each file's own check runs just before its target's.
        judgeByProtection(*batch, watchdog_);
    }
    ScanTally tally{{}, scanOptions};
    // Asked to stop (a sign-out that removes the user's data), the scan ends as its observer ends it.
    const RunsUnderWay::Entry underWay(runsUnderWay_, [&tally] { tally.ended = true; });
    // A folder that cannot be listed ends the scan; the moves gathered before it are still made
    // and recorded, so what the scan did is what it reports.
    std::exception_ptr failure;
    try {
        co_await scanFolders(rule, settings, options, context, folderNames, batch.get(), tally);
    } catch (...) {
        failure = std::current_exception();
    }
    if (batch) {
        // Records the store refused are raised once the moves handed back took their own road.
        try {
            co_await finishBatch(*batch, rule, context, folderNames, tally);
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return tally.counts;
}

QCoro::Task<void> RuleEngine::scanFolders(const Rule &rule, const rule_scope::SubfolderSettings &settings,
                                          const ExecuteRuleOptions &options, const ExecutionContext &context,
                                          std::shared_ptr<platform::FolderNames> folderNames, ScanMoveBatch *batch,
                                          ScanTally &tally) {
    // Where the folders listed so far really are.
    QStringList listed;
    for (const QString &folder : rule.sourceDirs) {
        if (tally.ended) {
            co_return;
        }
        const QString where = QFileInfo(folder).canonicalFilePath();
        if (batch && overlapsAny(where, listed)) {
            // A folder within one listed before, or holding it, is listed as the file-by-file road
            // lists it: once the moves of the files before it are made, so no file is met twice.
            co_await finishBatch(*batch, rule, context, folderNames, tally);
            if (tally.ended) {
                co_return;
            }
        }
        if (!where.isEmpty()) {
            listed.append(where);
        }
        const bool recursive = rule_scope::includesSubfolders(settings, folder);
        const QStringList files = co_await listRuleFiles(folder, recursive);
        if (tally.options.onFolderListed) {
            tally.options.onFolderListed(folder, static_cast<int>(files.size()));
        }
        for (const QString &path : files) {
            if (tally.ended) {
                co_return;
            }
            const FileHandle file = FileHandle::listed(path, folderNames);
            if (rule_scope::isLeftOutOfScan(file, rule)) {
                continue;
            }
            if (batch) {
                co_await scanFileInBatch(*batch, file, rule, context, folderNames, tally);
            } else {
                const ProcessResult result = co_await executeRuleOn(file, rule, options);
                tally.hear(path, result);
            }
            // Most files are decided without waiting for anything: a long run of them would hold
            // the window's thread for the whole run.
            if (tally.loopTurns.due()) {
                co_await tally.loopTurns.turn();
            }
        }
    }
}

QCoro::Task<void> RuleEngine::scanFileInBatch(ScanMoveBatch &batch, const FileHandle &file, const Rule &rule,
                                              const ExecutionContext &context,
                                              std::shared_ptr<platform::FolderNames> folderNames, ScanTally &tally) {
    const QString &path = file.path();
    const QStringView folder = QStringView(path).left(path.lastIndexOf(u'/'));
    // What the batches under way have done is heard as each file comes, not only when the next
    // batch is due: the run log and the progress keep up with the disk.
    ScanMoveBatch::Run done = batch.collect();
    if (!done.settled.isEmpty() || !done.handedBack.isEmpty()) {
        co_await takeRun(std::move(done), rule, context, folderNames, tally);
    }
    if (!tally.ended && batch.isDue(folder)) {
        co_await runBatch(batch, rule, context, folderNames, tally);
    }
    if (tally.ended) {
        co_return;
    }
    // The folder is opened once for its files: the protection check decides on where it really
    // is, and the batch renames through it. A batch's files are judged under the protection rules
    // and mounts as they stood when its first file was; it runs only if they still stand then
    // (runBatch).
    const platform::OpenedFolder *opened = batch.enterFolder(folder);
    const bool protectionLoaded = opened && !batch.isEmpty();
    const std::optional<ProcessResult> refused = co_await refusal(file, rule, opened, protectionLoaded);
    if (refused) {
        tally.hear(path, *refused);
        co_return;
    }
    const bool joined = co_await executor_.joinScanBatch(batch, file, rule, context);
    if (!joined) {
        const std::optional<QString> uid = context.uid();
        const ProcessResult result = co_await runChain(file, rule, context, uid);
        tally.hear(path, result);
    }
}

QCoro::Task<void> RuleEngine::runBatch(ScanMoveBatch &batch, const Rule &rule, const ExecutionContext &context,
                                       std::shared_ptr<platform::FolderNames> folderNames, ScanTally &tally) {
    co_await watchdog_.ensureLoaded();
    ScanMoveBatch::Run run = co_await batch.run();
    co_await takeRun(std::move(run), rule, context, std::move(folderNames), tally);
}

QCoro::Task<void> RuleEngine::finishBatch(ScanMoveBatch &batch, const Rule &rule, const ExecutionContext &context,
                                          std::shared_ptr<platform::FolderNames> folderNames, ScanTally &tally) {
    std::exception_ptr failure;
    if (tally.ended) {
        batch.leaveGathered();
    } else {
        try {
            co_await runBatch(batch, rule, context, folderNames, tally);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // On every road: the renames under way are awaited and recorded before the batch may go.
    ScanMoveBatch::Run last = co_await batch.finish();
    if (tally.ended || failure) {
        last.handedBack.clear();
    }
    // Records the store refused: raised once the moves handed back have taken their own road.
    const std::exception_ptr unstored = last.unstored;
    co_await takeRun(std::move(last), rule, context, std::move(folderNames), tally);
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (unstored) {
        std::rethrow_exception(unstored);
    }
}

QCoro::Task<void> RuleEngine::takeRun(ScanMoveBatch::Run run, const Rule &rule, const ExecutionContext &context,
                                      std::shared_ptr<platform::FolderNames> folderNames, ScanTally &tally) {
    hearSettled(run.settled, rule, tally);
    // A rename the batch could not make runs on its own road, which checks the file again,
    // decides again and records what it does.
    const ExecuteRuleOptions options{.executionContext = context, .uid = context.uid()};
    for (const QString &path : std::as_const(run.handedBack)) {
        if (tally.ended) {
            // Left where they are, as the moves gathered are.
            break;
        }
        const FileHandle file = FileHandle::listed(path, folderNames);
        const ProcessResult result = co_await executeRuleOn(file, rule, options);
        tally.hear(path, result);
        if (tally.loopTurns.due()) {
            co_await tally.loopTurns.turn();
        }
    }
}

void RuleEngine::hearSettled(const QList<ScanMoveBatch::Settled> &settled, const Rule &rule, ScanTally &tally) {
    for (const ScanMoveBatch::Settled &move : settled) {
        ProcessResult result = answer(true, rule, std::nullopt, true);
        result.operationLogIds = {move.recordId};
        tally.hear(move.sourcePath, result);
    }
}

} // namespace quillmarsh
