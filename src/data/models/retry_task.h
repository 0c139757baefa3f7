#pragma once

#include "data/models/enums/stored_enums.h"
#include "data/models/record_identity.h"
#include "platform/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmarsh {

// A file whose processing is to be tried again later.
struct RetryTask {
    int64_t id = kAutoAssignId;
    std::optional<QString> uid;
    QString ruleUuid;
    QString filePath;
    int64_t retryCount = 0;
    DateTime nextRetryTime;
    std::optional<QString> lastError;
    RuleTriggerType triggerType = RuleTriggerType::onCreated;
    RetryStatus status = RetryStatus::pending;

    // Defaults for fields a stored record lacks: `retryCount` reads back as the smallest integer.
    static RetryTask readBackDefaults();

    friend bool operator==(const RetryTask &, const RetryTask &) = default;
};

} // namespace quillmarsh
