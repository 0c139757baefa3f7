/*
 * Fetches the version answer and decodes it. The request stands outside the try block, so its
 * errors travel on to the caller, while an ApiDecodeError from the decoding ends in an empty
 * optional.
 */
#include "data/services/api/version_api.h"

#include "data/services/api/api_json.h"

#include <QUrlQuery>

namespace quillmarsh {

VersionApi::VersionApi() : VersionApi(ApiClient::instance()) {}

VersionApi::VersionApi(ApiClient &client) : client_(client) {}

QCoro::Task<std::optional<VersionInfo>> VersionApi::getVersionInfo() {
    const QString path = QStringLiteral("/system/version");
    const QUrlQuery noQuery;
    const ApiResponse response = co_await client_.get(path, noQuery);
    try {
        co_return VersionInfo::fromJson(response.data);
    } catch (const ApiDecodeError &) {
    }
    co_return std::nullopt;
}

} // namespace quillmarsh
