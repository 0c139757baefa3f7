#pragma once

#include "data/models/enums/stored_enums.h"
#include "data/models/record_identity.h"
#include "platform/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmarsh {

// A stored snapshot of a file: where it was, where its backup lies, and its state.
struct FileSnapshot {
    int64_t id = kAutoAssignId;
    std::optional<QString> uid;
    QString snapshotId;
    QString originalPath;
    std::optional<QString> backupPath;
    SnapshotMode mode = SnapshotMode::lightweight;
    std::optional<int64_t> fileSize;
    std::optional<QString> fileHash;
    std::optional<QString> ruleName;
    std::optional<QString> ruleUuid;
    std::optional<QString> actionType;
    DateTime createdAt = DateTime::now();
    SnapshotStatus status = SnapshotStatus::active;
    std::optional<DateTime> expiresAt;

    // Defaults for fields a stored record lacks: `createdAt` reads back as the epoch.
    static FileSnapshot readBackDefaults();

    friend bool operator==(const FileSnapshot &, const FileSnapshot &) = default;
};

} // namespace quillmarsh
