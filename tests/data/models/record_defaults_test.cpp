#include "data/models/action_item.h"
#include "data/models/condition_item.h"
#include "data/models/evaluation_result.h"
#include "data/models/file_snapshot.h"
#include "data/models/operation_log.h"
#include "data/models/pending_execution_task.h"
#include "data/models/retry_task.h"
#include "data/models/rule.h"
#include "data/models/task_audit.h"
#include "data/models/task_rollback_attempt.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillmarsh;

namespace {

constexpr int64_t kSmallest = std::numeric_limits<int64_t>::min();

// A new record's time is the moment it was built, in local time.
void expectJustNow(const DateTime &value, const DateTime &before) {
    EXPECT_GE(value, before);
    EXPECT_LE(value, DateTime::now());
    EXPECT_FALSE(value.isUtc());
}

void expectLocalEpoch(const DateTime &value) {
    EXPECT_EQ(value.utcMicros(), 0);
    EXPECT_FALSE(value.isUtc());
}

} // namespace

TEST(RuleDefaults, NewRuleIsAnEnabledAutomaticRuleOfTheUser) {
    const DateTime before = DateTime::now();
    const Rule rule;
    EXPECT_EQ(rule.id, kAutoAssignId);
    EXPECT_EQ(rule.id, kSmallest);
    EXPECT_TRUE(rule.uuid.isEmpty());
    EXPECT_FALSE(rule.uid.has_value());
    EXPECT_EQ(rule.kind, RuleKind::autoSort);
    EXPECT_TRUE(rule.isEnabled);
    EXPECT_FALSE(rule.isDeleted);
    expectJustNow(rule.createdAt, before);
    expectJustNow(rule.updatedAt, before);
    EXPECT_EQ(rule.priority, 0);
    EXPECT_TRUE(rule.notifyOnError);
    EXPECT_FALSE(rule.notifyOnSuccess);
    EXPECT_EQ(rule.debounceSeconds, 3);
    EXPECT_EQ(rule.triggerMode, "event");
    EXPECT_EQ(rule.watchdogType, WatchdogType::dir);
    EXPECT_EQ(rule.watchdogNature, WatchdogNature::blacklist);
    EXPECT_EQ(rule.watchdogLevel, WatchdogLevel::user);
    EXPECT_TRUE(rule.triggers.isEmpty() && rule.sourceDirs.isEmpty() && rule.conditions.isEmpty() &&
                rule.actions.isEmpty() && rule.extensions.isEmpty());
    EXPECT_FALSE(rule.conditionsJson || rule.scheduleConfig || rule.lastScheduledAt || rule.target);
}

TEST(RuleDefaults, ReadBackGivesNoneOfTheConstructorDefaults) {
    const Rule rule = Rule::readBackDefaults();
    EXPECT_FALSE(rule.isEnabled);
    EXPECT_FALSE(rule.notifyOnError);
    EXPECT_EQ(rule.priority, kSmallest);
    EXPECT_EQ(rule.debounceSeconds, kSmallest);
    EXPECT_TRUE(rule.triggerMode.isEmpty());
    EXPECT_EQ(rule.watchdogLevel, WatchdogLevel::builtin);
    expectLocalEpoch(rule.createdAt);
    expectLocalEpoch(rule.updatedAt);
    // Fields whose read-back value happens to equal the new value.
    EXPECT_EQ(rule.kind, RuleKind::autoSort);
    EXPECT_EQ(rule.matchMode, RuleMatchMode::all);
    EXPECT_EQ(rule.watchdogType, WatchdogType::dir);
    EXPECT_EQ(rule.watchdogNature, WatchdogNature::blacklist);
    EXPECT_FALSE(rule.isDeleted || rule.isSystemRule || rule.notifyOnSuccess || rule.playSoundOnSuccess);
    EXPECT_TRUE(rule.uuid.isEmpty() && rule.name.isEmpty());
    EXPECT_FALSE(rule.uid || rule.description || rule.sourceDirsMeta || rule.lastScheduledAt);
}

TEST(RuleDefaults, EmbeddedEntriesFallBackToTheirFirstValues) {
    EXPECT_EQ(ActionItem().conflictStrategy, ConflictResolution::rename);
    EXPECT_EQ(ActionItem::readBackDefaults().conflictStrategy, ConflictResolution::skip);
    for (const ActionItem &item : {ActionItem(), ActionItem::readBackDefaults()}) {
        EXPECT_EQ(item.type, ActionType::moveFile);
        EXPECT_FALSE(item.destination || item.renameTemplate || item.params);
    }
    const ConditionItem condition = ConditionItem::readBackDefaults();
    EXPECT_EQ(condition, ConditionItem());
    EXPECT_EQ(condition.type, ConditionType::fileNameMatch);
    EXPECT_EQ(condition.operator_, ConditionOperator::equals);
    EXPECT_FALSE(condition.value || condition.label);
}

TEST(OperationLogDefaults, SuccessIsTrueWhenNewAndFalseWhenReadBack) {
    const OperationLog fresh;
    const OperationLog stored = OperationLog::readBackDefaults();
    EXPECT_TRUE(fresh.success);
    EXPECT_FALSE(stored.success);
    for (const OperationLog &log : {fresh, stored}) {
        EXPECT_EQ(log.id, kAutoAssignId);
        EXPECT_EQ(log.actionType, ActionType::moveFile);
        EXPECT_FALSE(log.undone);
        expectLocalEpoch(log.timestamp);
        EXPECT_TRUE(log.ruleName.isEmpty() && log.ruleUuid.isEmpty() && log.sourcePath.isEmpty());
        EXPECT_FALSE(log.uid || log.requestId || log.workspaceId || log.pendingTaskId || log.taskId ||
                     log.targetPath || log.errorMessage || log.message || log.undoMeta);
    }
}

TEST(TaskAuditDefaults, ConstructionDefaultsDoNotReappearOnReadBack) {
    const DateTime before = DateTime::now();
    const TaskAudit fresh;
    EXPECT_EQ(fresh.status, "confirmed");
    EXPECT_EQ(fresh.operatorType, "agent");
    EXPECT_EQ(fresh.planSnapshotJson, "{}");
    EXPECT_EQ(fresh.confirmReasonsJson, "[]");
    EXPECT_EQ(fresh.operationLogIdsJson, "[]");
    EXPECT_EQ(fresh.executedStepCount, 0);
    EXPECT_EQ(fresh.rollbackSummary, "none");
    EXPECT_EQ(fresh.rollbackStatus, "not_started");
    EXPECT_EQ(fresh.rollbackResultJson, "{}");
    expectJustNow(fresh.createdAt, before);

    const TaskAudit stored = TaskAudit::readBackDefaults();
    for (const QString &text :
         {stored.taskId, stored.pendingTaskId, stored.requestId, stored.workspaceId, stored.entryPath,
          stored.operatorType, stored.planSnapshotJson, stored.planHash, stored.confirmReasonsJson,
          stored.status, stored.operationLogIdsJson, stored.rollbackSummary, stored.rollbackStatus,
          stored.rollbackResultJson}) {
        EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    }
    EXPECT_EQ(stored.executedStepCount, kSmallest);
    EXPECT_FALSE(stored.rollbackSupported);
    expectLocalEpoch(stored.createdAt);
    EXPECT_FALSE(stored.uid || stored.ruleUuid || stored.latestErrorMessage || stored.startedAt ||
                 stored.completedAt || stored.latestOperationAt);
}

TEST(TaskRecordDefaults, PendingTasksAndRollbackAttemptsReadBackEmptyTextsAndTheEpoch) {
    const PendingExecutionTask pending;
    EXPECT_EQ(pending.requestedMode, "safe_organize");
    EXPECT_EQ(pending.status, "prepared");
    EXPECT_EQ(pending.policySnapshotJson, "{}");
    const PendingExecutionTask pendingStored = PendingExecutionTask::readBackDefaults();
    EXPECT_TRUE(pendingStored.requestedMode.isEmpty() && pendingStored.status.isEmpty() &&
                pendingStored.planSnapshotJson.isEmpty() && pendingStored.policySnapshotJson.isEmpty() &&
                pendingStored.confirmReasonsJson.isEmpty());
    expectLocalEpoch(pendingStored.createdAt);

    const TaskRollbackAttempt attempt;
    EXPECT_EQ(attempt.status, "rolling_back");
    EXPECT_EQ(attempt.operatorType, "agent");
    EXPECT_EQ(attempt.resultJson, "{}");
    EXPECT_TRUE(attempt.triggerReason.isEmpty());
    const TaskRollbackAttempt attemptStored = TaskRollbackAttempt::readBackDefaults();
    EXPECT_TRUE(attemptStored.status.isEmpty() && attemptStored.operatorType.isEmpty() &&
                attemptStored.resultJson.isEmpty());
    expectLocalEpoch(attemptStored.startedAt);
}

TEST(StoredRecordDefaults, RetryCountAndSnapshotTimeDifferOnReadBack) {
    EXPECT_EQ(RetryTask().retryCount, 0);
    EXPECT_EQ(RetryTask::readBackDefaults().retryCount, kSmallest);
    EXPECT_EQ(RetryTask::readBackDefaults().status, RetryStatus::pending);
    EXPECT_EQ(RetryTask::readBackDefaults().triggerType, RuleTriggerType::onCreated);

    const DateTime before = DateTime::now();
    expectJustNow(FileSnapshot().createdAt, before);
    const FileSnapshot stored = FileSnapshot::readBackDefaults();
    expectLocalEpoch(stored.createdAt);
    EXPECT_EQ(stored.mode, SnapshotMode::lightweight);
    EXPECT_EQ(stored.status, SnapshotStatus::active);
    EXPECT_FALSE(stored.fileSize || stored.expiresAt || stored.actionType);
}

TEST(EvaluationResult, TextFormNamesTheOutcomeAndReason) {
    EvaluationResult result(true, QStringLiteral("扩展名匹配"));
    EXPECT_FALSE(result.cachedAt.has_value());
    EXPECT_EQ(result.toString(), QStringLiteral("EvaluationResult(matches: true, reason: 扩展名匹配)"));
    // A reason that looks like a placeholder is shown as written.
    EXPECT_EQ(EvaluationResult(false, QStringLiteral("%1 too big")).toString(),
              "EvaluationResult(matches: false, reason: %1 too big)");
}
