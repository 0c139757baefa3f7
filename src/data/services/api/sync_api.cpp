/*
 * Sends sync items to the cloud, lists them and deletes them. Nothing is caught here: client and
 * decoding errors reach whoever awaits the task, and for operations without a result a normal
 * return is the only sign of success.
 */
#include "data/services/api/sync_api.h"

#include "data/services/api/api_json.h"
#include "data/services/api/url_path_segment.h"

#include <QUrlQuery>

namespace quillmarsh {

SyncApi::SyncApi() : SyncApi(ApiClient::instance()) {}

// Kept by reference, so the client must outlive this object and its requests.
SyncApi::SyncApi(ApiClient &client) : client_(client) {}

QCoro::Task<QList<SyncDataItem>> SyncApi::list(QString dataType) {
    const QString path = QStringLiteral("/sync/list");
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("dataType"), dataType);
    const ApiResponse response = co_await client_.get(path, query);
    QList<SyncDataItem> items;
    // One entry that does not decode fails the whole call; the items read before it are discarded.
    for (const nlohmann::ordered_json &entry : api_json::requireListOfObjects(response.data, "sync list")) {
        items.append(SyncDataItem::fromJson(entry));
    }
    co_return items;
}

QCoro::Task<void> SyncApi::upload(QString dataType, QString id, nlohmann::ordered_json payload) {
    const QString path = QStringLiteral("/sync/upload");
    const std::optional<ApiBody> data =
        ApiBody::json({{"id", id.toStdString()}, {"dataType", dataType.toStdString()}, {"payload", payload}});
    const ApiRequestOptions options;
    co_await client_.post(path, data, options);
}

QCoro::Task<UploadBatchResult> SyncApi::uploadBatch(QString dataType, nlohmann::ordered_json items) {
    const QString path = QStringLiteral("/sync/upload-batch");
    const std::optional<ApiBody> data =
        ApiBody::json({{"dataType", dataType.toStdString()}, {"items", items}});
    const ApiRequestOptions options;
    const ApiResponse response = co_await client_.post(path, data, options);
    // The answer is decoded here, unlike in the single upload, because the caller gets a result
    // for the batch.
    co_return UploadBatchResult::fromJson(response.data);
}

QCoro::Task<void> SyncApi::delete_(QString id) {
    // A raw "/" or "?" in the id would change the path, so it goes through urlPathSegment first.
    const QString path = QStringLiteral("/sync/delete/") + urlPathSegment(id);
    const std::optional<ApiBody> noBody;
    const ApiRequestOptions options;
    // Deletion is a POST without a body; the id in the path is all that is sent.
    co_await client_.post(path, noBody, options);
}

} // namespace quillmarsh
