/*
 * Describes four record types to the store at compile time. Each specialisation pairs column names
 * with member pointers and lists the indexes, so generic code can walk the tuple without knowing
 * the type. The names are the stored layout: renaming a C++ member is free, but changing its
 * string changes the column. A change of layout therefore concerns existing files and the schema
 * version in DatabaseService.
 */
#pragma once

#include "data/models/activity_record.h"
#include "data/models/file_intent.h"
#include "data/models/file_snapshot.h"
#include "data/models/retry_task.h"
#include "data/services/store/codecs/record_codec.h"
#include "data/services/store/codecs/stored_value.h"

#include <array>

// Retry tasks, file snapshots, activity records and file intents.
namespace quillmarsh::storage {

template <> struct RecordCodec<RetryTask> {
    static constexpr const char *table = "RetryTask";
    // A member without an entry here is not among the stored properties, so a new one has to be
    // added to both the struct and this tuple.
    static constexpr auto fields = std::make_tuple(
        field("uid", &RetryTask::uid), field("ruleUuid", &RetryTask::ruleUuid),
        field("filePath", &RetryTask::filePath), field("retryCount", &RetryTask::retryCount),
        field("nextRetryTime", &RetryTask::nextRetryTime), field("lastError", &RetryTask::lastError),
        field("triggerType", &RetryTask::triggerType), field("status", &RetryTask::status));
    // The escaped quotes belong to the SQL text and make the name a quoted identifier. Only the
    // owner is indexed; a search by status or nextRetryTime alone gets no help from an index
    // listed here.
    static constexpr std::array indexes = {StoreIndex{"RetryTask_uid", "\"uid\""}};
};

template <> struct RecordCodec<FileSnapshot> {
    static constexpr const char *table = "FileSnapshot";
    static constexpr auto fields = std::make_tuple(
        field("uid", &FileSnapshot::uid), field("snapshotId", &FileSnapshot::snapshotId),
        field("originalPath", &FileSnapshot::originalPath), field("backupPath", &FileSnapshot::backupPath),
        field("mode", &FileSnapshot::mode), field("fileSize", &FileSnapshot::fileSize),
        field("fileHash", &FileSnapshot::fileHash), field("ruleName", &FileSnapshot::ruleName),
        field("ruleUuid", &FileSnapshot::ruleUuid), field("actionType", &FileSnapshot::actionType),
        field("createdAt", &FileSnapshot::createdAt), field("status", &FileSnapshot::status),
        field("expiresAt", &FileSnapshot::expiresAt));
    // The third value makes snapshotId unique across the whole table, not per user: if "s1" is
    // stored for one uid and then for another, the later record takes the place of the first.
    static constexpr std::array indexes = {
        StoreIndex{"FileSnapshot_uid", "\"uid\""},
        StoreIndex{"FileSnapshot_snapshotId", "\"snapshotId\"", true},
    };
};

template <> struct RecordCodec<ActivityRecord> {
    static constexpr const char *table = "ActivityRecord";
    static constexpr auto fields =
        std::make_tuple(field("uid", &ActivityRecord::uid), field("filePath", &ActivityRecord::filePath),
                        field("timestamp", &ActivityRecord::timestamp), field("type", &ActivityRecord::type),
                        field("relatedRuleUuid", &ActivityRecord::relatedRuleUuid));
    // Three single-column indexes serve searches by owner, by path and by time. None combines uid
    // with timestamp, so a user's records within a time span are not one range scan as they are
    // for operation logs.
    static constexpr std::array indexes = {
        StoreIndex{"ActivityRecord_uid", "\"uid\""},
        StoreIndex{"ActivityRecord_filePath", "\"filePath\""},
        StoreIndex{"ActivityRecord_timestamp", "\"timestamp\""},
    };
};

// Holds source, target and temporary path side by side with the kind and phase, so a stored row
// carries all of an intent's paths by itself.
template <> struct RecordCodec<FileIntent> {
    static constexpr const char *table = "FileIntent";
    static constexpr auto fields = std::make_tuple(
        field("kind", &FileIntent::kind), field("phase", &FileIntent::phase),
        field("sourcePath", &FileIntent::sourcePath), field("targetPath", &FileIntent::targetPath),
        field("temporaryPath", &FileIntent::temporaryPath), field("uid", &FileIntent::uid),
        field("ruleName", &FileIntent::ruleName), field("ruleUuid", &FileIntent::ruleUuid),
        field("message", &FileIntent::message), field("detail", &FileIntent::detail),
        field("logId", &FileIntent::logId), field("createdFolder", &FileIntent::createdFolder),
        field("createdAt", &FileIntent::createdAt), field("taskId", &FileIntent::taskId));
    // The element type is spelled out because an empty list gives the compiler nothing to deduce
    // it from. With no index listed, a search on these columns reads through the table.
    static constexpr std::array<StoreIndex, 0> indexes = {};
};

} // namespace quillmarsh::storage
