#pragma once

#include "account_store.h"
#include "bulletin_store.h"
#include "cloud_database.h"
#include "cloud_exchange.h"
#include "cloud_router.h"
#include "local_cloud_options.h"
#include "report_store.h"
#include "sync_store.h"
#include "upload_store.h"

#include <QString>

#include <optional>

namespace quillmarsh::localcloud {

// What every endpoint works with: the state, the options and the stand-in's own address.
struct CloudServices {
    CloudDatabase &database;
    AccountStore accounts;
    SyncStore sync;
    ReportStore reports;
    UploadStore uploads;
    BulletinStore bulletins;
    LocalCloudOptions &options;
    // "http://127.0.0.1:<port>", known once the server listens.
    QString baseUrl;

    // The signed-in owner of the request's bearer token: known, not revoked, not expired.
    std::optional<TokenOwner> signedIn(const ReceivedRequest &request);
};

// The token of "Authorization: Bearer <token>", empty when there is none.
QString bearerToken(const ReceivedRequest &request);
// The JSON object of a request body, or nothing when the body is no JSON object.
std::optional<nlohmann::ordered_json> jsonObjectBody(const ReceivedRequest &request);

CloudReply unauthorized();
CloudReply badRequest(const QString &message);

} // namespace quillmarsh::localcloud

namespace quillmarsh::localcloud {
// The text under a key of a JSON object, or nothing when absent or not a text.
std::optional<QString> textField(const nlohmann::ordered_json &object, const char *key);
} // namespace quillmarsh::localcloud

namespace quillmarsh::localcloud {
// A route handler that runs `handler(owner, request, args)` for a signed-in request and
// answers 401 otherwise.
template <typename Handler> CloudHandler requireSignIn(CloudServices &services, Handler handler) {
    return [&services, handler](const ReceivedRequest &request, const QStringList &args) {
        const std::optional<TokenOwner> owner = services.signedIn(request);
        return owner ? handler(*owner, request, args) : unauthorized();
    };
}
} // namespace quillmarsh::localcloud
