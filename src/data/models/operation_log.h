#pragma once

#include "data/models/enums/stored_enums.h"
#include "data/models/record_identity.h"
#include "platform/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmarsh {

struct Rule;

// One file operation, failed rule run or blocked operation: an entry of the run log.
struct OperationLog {
    int64_t id = kAutoAssignId;
    std::optional<QString> uid;
    // Set when the record is stored.
    DateTime timestamp;
    QString ruleName;
    QString ruleUuid;
    std::optional<QString> requestId;
    std::optional<QString> workspaceId;
    std::optional<QString> pendingTaskId;
    std::optional<QString> taskId;
    ActionType actionType = ActionType::moveFile;
    QString sourcePath;
    std::optional<QString> targetPath;
    bool success = true;
    bool undone = false;
    std::optional<QString> errorMessage;
    std::optional<QString> message;
    // JSON text of what undo needs beyond the two paths, kept opaque here.
    std::optional<QString> undoMeta;
    // The open intent of the operation (file_intent.h), removed in the transaction that stores
    // this record. Never stored itself.
    std::optional<int64_t> intentId;
    // Stored already with the intent of the rename it tells of, before the rename
    // (IntentRepository::openWithRecord): handing it to the log only tells its id. Never stored.
    bool storedAhead = false;

    // Defaults for fields a stored record lacks: notably `success` reads back false.
    static OperationLog readBackDefaults();
    // A successful step of the rule on the file at sourcePath.
    static OperationLog ofStep(const Rule &rule, ActionType type, const QString &sourcePath);
    // A failed step or run of the rule on the file, with its error text, on behalf of uid.
    // The message of a record the run log's undo marked undone: "撤销操作: " + the type's name +
    // " → " + the undo's message.
    static QString undoneMessage(ActionType type, const QString &undoMessage);
    static OperationLog failedStep(const Rule &rule, ActionType type, const QString &sourcePath,
                                   const QString &errorMessage, const std::optional<QString> &uid);

    friend bool operator==(const OperationLog &, const OperationLog &) = default;
};

} // namespace quillmarsh
