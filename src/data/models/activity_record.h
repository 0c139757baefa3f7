#pragma once

#include "data/models/enums/stored_enums.h"
#include "data/models/record_identity.h"
#include "platform/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmarsh {

// One observed activity on a file.
struct ActivityRecord {
    int64_t id = kAutoAssignId;
    std::optional<QString> uid;
    QString filePath;
    DateTime timestamp;
    ActivityType type = ActivityType::accessed;
    std::optional<QString> relatedRuleUuid;

    // A new record already holds the read-back values; kept for symmetry with the other records.
    static ActivityRecord readBackDefaults();

    friend bool operator==(const ActivityRecord &, const ActivityRecord &) = default;
};

} // namespace quillmarsh
