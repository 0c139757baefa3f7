#pragma once

#include "data/services/api/api_client.h"
#include "data/services/api/version_records.h"

#include <QCoroTask>

#include <optional>

namespace quillmarsh {

// The version endpoint. A failed request reaches the caller; an answer that is no JSON
// object or does not decode gives nothing.
class VersionApi {
public:
    // StateError when the client is not set up.
    VersionApi();
    explicit VersionApi(ApiClient &client);

    QCoro::Task<std::optional<VersionInfo>> getVersionInfo();

private:
    ApiClient &client_;
};

} // namespace quillmarsh
