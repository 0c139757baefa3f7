/*
 * Describes three kinds of task record to the store at compile time: a table name, a tuple that
 * pairs column names with members, and the indexes. Collection folds over that tuple to build its
 * SQL, to bind a record and to read one back, so column order is decided here alone. The type of
 * each member picks the bindValue and readValue overloads that convert it. The "uid" column has a
 * second use: the insert triggers of removed_owners.cpp test it in each of these tables.
 */
#pragma once

#include "data/models/pending_execution_task.h"
#include "data/models/task_audit.h"
#include "data/models/task_rollback_attempt.h"
#include "data/services/store/codecs/record_codec.h"
#include "data/services/store/codecs/stored_value.h"

#include <array>

// Pending execution tasks, task audits and rollback attempts.
namespace quillmarsh::storage {

template <> struct RecordCodec<PendingExecutionTask> {
    using T = PendingExecutionTask;
    // Goes unescaped between double quotes into the SQL of Collection, and into the trigger names
    // of removed_owners.cpp, so a new name means another table and another trigger.
    static constexpr const char *table = "PendingExecutionTask";
    // Position matters, as `id` comes before these fields. pendingTaskId is bound as parameter 2
    // and read from column 1; generatedTaskId, the 17th field, is parameter 18 and column 17. The
    // insert therefore carries 18 marks.
    static constexpr auto fields = std::make_tuple(
        field("pendingTaskId", &T::pendingTaskId), field("uid", &T::uid), field("requestId", &T::requestId),
        field("workspaceId", &T::workspaceId), field("entryPath", &T::entryPath),
        field("ruleUuid", &T::ruleUuid), field("requestedMode", &T::requestedMode),
        field("planSnapshotJson", &T::planSnapshotJson), field("planHash", &T::planHash),
        field("policySnapshotJson", &T::policySnapshotJson),
        field("confirmReasonsJson", &T::confirmReasonsJson), field("status", &T::status),
        field("createdAt", &T::createdAt), field("expiresAt", &T::expiresAt),
        field("confirmedAt", &T::confirmedAt), field("cancelledAt", &T::cancelledAt),
        field("generatedTaskId", &T::generatedTaskId));
    // The second value of an entry is SQL text, not a bare name, so it brings its own double
    // quotes.
    static constexpr std::array indexes = {
        StoreIndex{"PendingExecutionTask_pendingTaskId", "\"pendingTaskId\"", true},
        StoreIndex{"PendingExecutionTask_uid", "\"uid\""},
        StoreIndex{"PendingExecutionTask_requestId", "\"requestId\""},
        StoreIndex{"PendingExecutionTask_workspaceId", "\"workspaceId\""},
        StoreIndex{"PendingExecutionTask_status", "\"status\""},
    };
};

template <> struct RecordCodec<TaskAudit> {
    using T = TaskAudit;
    static constexpr const char *table = "TaskAudit";
    // A name and its member are tied only by sharing one field() call: crossing two members of the
    // same type still compiles, and stores each value in the other's column.
    static constexpr auto fields = std::make_tuple(
        field("taskId", &T::taskId), field("uid", &T::uid), field("pendingTaskId", &T::pendingTaskId),
        field("requestId", &T::requestId), field("workspaceId", &T::workspaceId),
        field("entryPath", &T::entryPath), field("ruleUuid", &T::ruleUuid),
        field("operatorType", &T::operatorType), field("planSnapshotJson", &T::planSnapshotJson),
        field("planHash", &T::planHash), field("confirmReasonsJson", &T::confirmReasonsJson),
        field("status", &T::status), field("operationLogIdsJson", &T::operationLogIdsJson),
        field("executedStepCount", &T::executedStepCount),
        field("latestErrorMessage", &T::latestErrorMessage),
        field("rollbackSupported", &T::rollbackSupported), field("rollbackSummary", &T::rollbackSummary),
        field("rollbackStatus", &T::rollbackStatus), field("rollbackResultJson", &T::rollbackResultJson),
        field("createdAt", &T::createdAt), field("startedAt", &T::startedAt),
        field("completedAt", &T::completedAt), field("latestOperationAt", &T::latestOperationAt));
    // The index on "uid" and "createdAt" together serves a search by owner alone as well, since
    // "uid" leads, and gives one owner's audits in order of creation without a sort.
    static constexpr std::array indexes = {
        StoreIndex{"TaskAudit_taskId", "\"taskId\"", true},
        StoreIndex{"TaskAudit_uid_createdAt", "\"uid\", \"createdAt\""},
        StoreIndex{"TaskAudit_pendingTaskId", "\"pendingTaskId\""},
        StoreIndex{"TaskAudit_requestId", "\"requestId\""},
        StoreIndex{"TaskAudit_workspaceId", "\"workspaceId\""},
        StoreIndex{"TaskAudit_status", "\"status\""},
    };
};

template <> struct RecordCodec<TaskRollbackAttempt> {
    using T = TaskRollbackAttempt;
    static constexpr const char *table = "TaskRollbackAttempt";
    // On reading, a NULL column is passed over but still counted, so the fields after it stay
    // aligned and its member keeps the value from readBackDefaults().
    static constexpr auto fields =
        std::make_tuple(field("rollbackAttemptId", &T::rollbackAttemptId), field("uid", &T::uid),
                        field("taskId", &T::taskId), field("requestId", &T::requestId),
                        field("operatorType", &T::operatorType), field("triggerReason", &T::triggerReason),
                        field("status", &T::status), field("resultJson", &T::resultJson),
                        field("startedAt", &T::startedAt), field("completedAt", &T::completedAt));
    static constexpr std::array indexes = {
        StoreIndex{"TaskRollbackAttempt_rollbackAttemptId", "\"rollbackAttemptId\"", true},
        StoreIndex{"TaskRollbackAttempt_uid", "\"uid\""},
        StoreIndex{"TaskRollbackAttempt_taskId", "\"taskId\""},
        StoreIndex{"TaskRollbackAttempt_requestId", "\"requestId\""},
        StoreIndex{"TaskRollbackAttempt_status", "\"status\""},
    };
};

} // namespace quillmarsh::storage
