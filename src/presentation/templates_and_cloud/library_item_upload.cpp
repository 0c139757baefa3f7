/*
 * Sends one library item to the cloud and turns any exception on the way into a text for the
 * caller.
 */
#include "presentation/templates_and_cloud/library_item_upload.h"

#include "core/error_text.h"
#include "data/services/api/sync_api.h"

namespace quillmarsh {

QCoro::Task<std::optional<QString>> uploadLibraryItem(QString dataType, QString id,
                                                      std::function<nlohmann::ordered_json()> makePayload) {
    // makePayload runs inside the try, so a failure to build is answered just like one to send.
    try {
        nlohmann::ordered_json payload = makePayload();
        SyncApi api;
        co_await api.upload(dataType, id, std::move(payload));
    } catch (...) {
        co_return errorText(std::current_exception());
    }
    co_return std::nullopt;
}

} // namespace quillmarsh
