#pragma once

#include "data/services/api/api_client.h"
#include "data/services/api/api_request.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QNetworkAccessManager;

namespace quillmarsh {

// One sending of a request: stamps it (request id, client headers, the stored token when
// there is one, read afresh), logs it, waits for the answer within the time limits and logs
// the outcome. Answers the response for a status in 200..299 and raises ApiError otherwise,
// also when the token cannot be read.
QCoro::Task<ApiResponse> exchange(QNetworkAccessManager &network, const ApiClientSettings &settings,
                                  SecureTokenStorage &storage, const ApiRequest &request);

// "X-Request-ID": the first 8 hex digits of a fresh version-4 UUID.
QString newRequestId();

} // namespace quillmarsh
