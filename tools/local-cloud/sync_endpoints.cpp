/*
 * Serves the item library of the signed-in account over HTTP. Each route is wrapped in
 * requireSignIn, and the account id comes from the token owner, not from the request. Uploads pass
 * through putItem, which checks the id and payload before the store sees them, so single and batch
 * uploads accept the same items. The data type is checked earlier, once per request.
 */
#include "sync_endpoints.h"

namespace quillmarsh::localcloud {

namespace {

const QString kApi = QStringLiteral("/api/v1");

// An item id as the client sends it: a text, or a number taken in its text form.
std::optional<QString> itemId(const nlohmann::ordered_json &item) {
    // A number is stored as its JSON text, so 42 and "42" name the same item. An id that is null,
    // a boolean, an array or an object counts as missing.
    const auto found = item.find("id");
    if (found == item.end()) {
        return std::nullopt;
    }
    if (found->is_string()) {
        return QString::fromStdString(found->get<std::string>());
    }
    if (found->is_number()) {
        return QString::fromStdString(found->dump());
    }
    return std::nullopt;
}

// Stores one item; the reason it was refused otherwise.
std::optional<QString> putItem(CloudServices &services, int64_t accountId, const QString &dataType,
                               const nlohmann::ordered_json &item) {
    // Batch elements can be any JSON value, so the object check comes first. Past the id check the
    // item is known to be an object, which the payload lookup relies on.
    const std::optional<QString> id = item.is_object() ? itemId(item) : std::nullopt;
    if (!id || id->isEmpty()) {
        return QStringLiteral("an item needs an id");
    }
    const auto payload = item.find("payload");
    if (payload == item.end() || !payload->is_object()) {
        return QStringLiteral("item %1: the payload must be an object").arg(*id);
    }
    services.sync.put(accountId, dataType, *id, *payload);
    return std::nullopt;
}

// A missing dataType and an unknown one give the same empty result, so callers need a single test.
std::optional<QString> validDataType(const nlohmann::ordered_json &body) {
    const std::optional<QString> dataType = textField(body, "dataType");
    return dataType && SyncStore::isDataType(*dataType) ? dataType : std::nullopt;
}

// The body is itself the item here: "dataType", "id" and "payload" sit side by side in one object.
// A body that is no JSON object gets the same answer as an unknown dataType.
CloudReply upload(CloudServices &services, int64_t accountId, const ReceivedRequest &request) {
    const std::optional<nlohmann::ordered_json> body = jsonObjectBody(request);
    const std::optional<QString> dataType = body ? validDataType(*body) : std::nullopt;
    if (!dataType) {
        return badRequest(QStringLiteral("unknown dataType"));
    }
    if (const std::optional<QString> refused = putItem(services, accountId, *dataType, *body)) {
        return badRequest(*refused);
    }
    return CloudReply::json({{"success", true}});
}

// Takes one dataType for the whole list. A refused item does not stop the others, and those stored
// before it stay stored. An id that occurs twice counts as two successes, with the later payload
// replacing the earlier one.
CloudReply uploadBatch(CloudServices &services, int64_t accountId, const ReceivedRequest &request) {
    const std::optional<nlohmann::ordered_json> body = jsonObjectBody(request);
    const std::optional<QString> dataType = body ? validDataType(*body) : std::nullopt;
    const auto items = body ? body->find("items") : nlohmann::ordered_json::const_iterator();
    // The order of the tests matters: without a body there is no dataType either, so the first
    // test ends the condition before body or the default-made iterator is used.
    if (!dataType || items == body->end() || !items->is_array()) {
        return badRequest(QStringLiteral("dataType and a list of items are required"));
    }
    int successCount = 0;
    nlohmann::ordered_json errors = nlohmann::ordered_json::array();
    for (const nlohmann::ordered_json &item : *items) {
        if (const std::optional<QString> refused = putItem(services, accountId, *dataType, item)) {
            errors.push_back(refused->toStdString());
        } else {
            ++successCount;
        }
    }
    // With three items of which the second lacks an id, this gives successCount 2, failCount 1 and
    // one text in errors. The texts keep the order of the refused items.
    return CloudReply::json(
        {{"successCount", successCount}, {"failCount", errors.size()}, {"errors", errors}});
}

} // namespace

// The handlers hold services by reference, so it has to live as long as the router can call them.
void addSyncEndpoints(CloudRouter &router, CloudServices &services) {
    router.add("GET", kApi + "/sync/list",
               requireSignIn(services, [&services](const TokenOwner &owner, const ReceivedRequest &request,
                                                   const QStringList &) {
                   const QString dataType =
                       request.query.queryItemValue(QStringLiteral("dataType"), QUrl::FullyDecoded);
                   if (!SyncStore::isDataType(dataType)) {
                       return badRequest(QStringLiteral("unknown dataType"));
                   }
                   return CloudReply::json(services.sync.list(owner.accountId, dataType));
               }));
    router.add("POST", kApi + "/sync/upload",
               requireSignIn(services, [&services](const TokenOwner &owner, const ReceivedRequest &request,
                                                   const QStringList &) {
                   return upload(services, owner.accountId, request);
               }));
    router.add("POST", kApi + "/sync/upload-batch",
               requireSignIn(services, [&services](const TokenOwner &owner, const ReceivedRequest &request,
                                                   const QStringList &) {
                   return uploadBatch(services, owner.accountId, request);
               }));
    router.add("POST", kApi + "/sync/delete/*",
               requireSignIn(services, [&services](const TokenOwner &owner, const ReceivedRequest &,
                                                   const QStringList &args) {
                   // The argument is the path part matched by "*", taken as the item id. An id the
                   // account does not have still answers success, with "deleted" 0.
                   const int64_t removed = services.sync.remove(owner.accountId, args[0]);
                   return CloudReply::json({{"success", true}, {"deleted", removed}});
               }));
}

} // namespace quillmarsh::localcloud
