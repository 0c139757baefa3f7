/*
 * Turns the cloud's JSON for a library item and for a batch upload into records, refusing anything
 * but an object before a key is read.
 */
#include "data/services/api/sync_records.h"

#include "data/services/api/api_json.h"

namespace quillmarsh {

using namespace api_json;

namespace {

// Gives a string its bare characters and any other value its JSON text, so the number 12 and the
// string "12" both become 12.
QString textForm(const Json *value) {
    if (!value) {
        return {};
    }
    return QString::fromStdString(value->is_string() ? value->get<std::string>() : value->dump());
}

} // namespace

SyncDataItem SyncDataItem::fromJson(const Json &json) {
    requireObject(json, "sync item");
    const Json *payload = find(json, "payload");
    return {textForm(find(json, "id")), payload ? requireObject(*payload, "\"payload\"") : Json::object(),
            strictDate(json, "createdAt"), strictDate(json, "updatedAt")};
}

UploadBatchResult UploadBatchResult::fromJson(const Json &json) {
    requireObject(json, "upload-batch answer");
    return {optionalWholeNumber(json, "successCount").value_or(0),
            optionalWholeNumber(json, "failCount").value_or(0)};
}

} // namespace quillmarsh
