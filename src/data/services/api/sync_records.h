#pragma once

#include "platform/date_time.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace quillmarsh {

// One library item in the cloud.
struct SyncDataItem {
    // The text form of "id"; "" when absent.
    QString id;
    // The object under "payload"; an empty object when absent.
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    DateTime createdAt;
    DateTime updatedAt;

    static SyncDataItem fromJson(const nlohmann::ordered_json &json);
};

// The answer of a batch upload.
struct UploadBatchResult {
    qint64 successCount = 0;
    qint64 failCount = 0;

    static UploadBatchResult fromJson(const nlohmann::ordered_json &json);
};

} // namespace quillmarsh
