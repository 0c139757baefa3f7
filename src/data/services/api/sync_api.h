#pragma once

#include "data/services/api/api_client.h"
#include "data/services/api/sync_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace quillmarsh {

// Library items in the cloud by data type ("rule_template", "condition_template",
// "action_template", "file_type_group", "common_dir", "watchdog_user_rule"). Payloads pass
// through unchanged. A light object over ApiClient::instance; failures reach the caller.
class SyncApi {
public:
    // StateError when the client is not set up.
    SyncApi();
    explicit SyncApi(ApiClient &client);

    QCoro::Task<QList<SyncDataItem>> list(QString dataType);
    QCoro::Task<void> upload(QString dataType, QString id, nlohmann::ordered_json payload);
    // Each item {"id", "payload"}.
    QCoro::Task<UploadBatchResult> uploadBatch(QString dataType, nlohmann::ordered_json items);
    // POST "/sync/delete/<id>" without a body ("delete" itself is a C++ keyword).
    QCoro::Task<void> delete_(QString id);

private:
    ApiClient &client_;
};

} // namespace quillmarsh
