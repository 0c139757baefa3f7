#pragma once

#include "data/models/operation_log.h"
#include "data/services/store/codecs/record_codec.h"
#include "data/services/store/codecs/stored_value.h"

#include <array>

namespace quillmarsh::storage {

template <> struct RecordCodec<OperationLog> {
    static constexpr const char *table = "OperationLog";
    static constexpr auto fields = std::make_tuple(
        field("uid", &OperationLog::uid), field("timestamp", &OperationLog::timestamp),
        field("ruleName", &OperationLog::ruleName), field("ruleUuid", &OperationLog::ruleUuid),
        field("requestId", &OperationLog::requestId), field("workspaceId", &OperationLog::workspaceId),
        field("pendingTaskId", &OperationLog::pendingTaskId), field("taskId", &OperationLog::taskId),
        field("actionType", &OperationLog::actionType), field("sourcePath", &OperationLog::sourcePath),
        field("targetPath", &OperationLog::targetPath), field("success", &OperationLog::success),
        field("undone", &OperationLog::undone), field("errorMessage", &OperationLog::errorMessage),
        field("message", &OperationLog::message), field("undoMeta", &OperationLog::undoMeta));
    // The owner index carries the time as well, so a user's page or today's count is one range scan;
    // a rule's statistics have the other. Every query names the owner, so nothing more is kept up
    // to date on each write.
    static constexpr std::array indexes = {
        StoreIndex{"OperationLog_uid_timestamp", "\"uid\", \"timestamp\""},
        StoreIndex{"OperationLog_ruleUuid_uid_timestamp", "\"ruleUuid\", \"uid\", \"timestamp\""},
    };
    // Indexes older files have and no query uses any more.
    static constexpr std::array retiredIndexes = {"OperationLog_timestamp"};
};

} // namespace quillmarsh::storage
