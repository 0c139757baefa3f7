/*
 * Turns the sign-in routes into calls on the account store. A one-time code is exchanged for a
 * bearer token bound to a device row, and that token then identifies both account and device in
 * later requests. Logout, the device list, device removal and account deletion go through
 * requireSignIn, which refuses expired tokens. Verification does its own token check instead,
 * because it must still accept a recently expired token in order to renew it. The handlers hold
 * the services by reference, so the services must outlive the router.
 */
#include "auth_endpoints.h"

namespace quillmarsh::localcloud {

namespace {

const QString kApi = QStringLiteral("/api/v1");

// Checks the fields first, then redeems the code, binds the device and issues the token; each of
// these steps needs the id produced by the one before.
CloudReply signInWithCode(CloudServices &services, const ReceivedRequest &request) {
    const std::optional<nlohmann::ordered_json> body = jsonObjectBody(request);
    const std::optional<QString> code = body ? textField(*body, "code") : std::nullopt;
    const std::optional<QString> deviceId = body ? textField(*body, "deviceId") : std::nullopt;
    // This test comes before redeemCode because redeeming uses the code up: a request with a
    // missing field must not cost the user the code. It also proves that body is set, which the
    // later *body relies on.
    if (!code || !deviceId || deviceId->isEmpty()) {
        return badRequest(QStringLiteral("code and deviceId are required"));
    }
    const std::optional<int64_t> accountId = services.accounts.redeemCode(*code);
    if (!accountId) {
        // redeemCode gives one empty result for an unknown, used or expired code, so all three get
        // this same answer.
        return CloudReply::error(400, QStringLiteral("invalid_grant"),
                                 QStringLiteral("授权码已过期或已使用"));
    }
    // The name is optional; without one the device is listed under its deviceId.
    const QString deviceName = textField(*body, "deviceName").value_or(*deviceId);
    const int64_t deviceRow =
        services.accounts.bindDevice(*accountId, *deviceId, deviceName, QStringLiteral("127.0.0.1"));
    const IssuedToken token =
        services.accounts.issueToken(*accountId, deviceRow, services.options.tokenLifetime.count());
    nlohmann::ordered_json answer = {{"accessToken", token.token.toStdString()},
                                     {"expiresAt", CloudDatabase::isoText(token.expiresMs).toStdString()},
                                     {"user", services.accounts.user(*accountId)},
                                     {"isNewUser", false}};
    // With the option off the key is left out altogether rather than sent as null, so the client
    // has to fall back on its own lifetime.
    if (!services.options.signInNamesExpiry) {
        answer.erase("expiresAt");
    }
    return CloudReply::json(answer);
}

// Valid and the user for a live token of this device; a renewed token for one that expired
// less than the renewal window ago; "valid" false for another device's token; 401 otherwise.
CloudReply verify(CloudServices &services, const ReceivedRequest &request) {
    const QString token = bearerToken(request);
    const std::optional<TokenOwner> owner =
        token.isEmpty() ? std::nullopt : services.accounts.tokenOwner(token);
    const int64_t now = CloudDatabase::nowMs();
    // With the default options a token issued on day 0 expires on day 15 and can be renewed until
    // just before day 45; from then on the answer is 401. A revoked token is refused whatever its
    // age.
    if (!owner || owner->revoked || owner->expiresMs + services.options.renewalWindow.count() <= now) {
        return unauthorized();
    }
    const std::optional<nlohmann::ordered_json> body = jsonObjectBody(request);
    const std::optional<QString> deviceId = body ? textField(*body, "deviceId") : std::nullopt;
    // Compared before any renewal, so a request naming another device leaves the token as it was.
    // A device row that no longer exists yields an empty optional, which also differs from the
    // given id. Without a deviceId in the body the comparison is skipped.
    if (deviceId && services.accounts.deviceIdOf(owner->deviceRow) != deviceId) {
        return CloudReply::json({{"valid", false}});
    }
    // A live token is handed back unchanged with its own expiry; verifying does not extend it.
    IssuedToken current{token, owner->expiresMs};
    if (owner->expiresMs <= now) {
        // The old token is revoked before its successor is issued, so sending the expired one a
        // second time gets 401 instead of another renewal.
        services.accounts.revokeToken(token);
        current = services.accounts.issueToken(owner->accountId, owner->deviceRow,
                                               services.options.tokenLifetime.count());
    }
    return CloudReply::json({{"valid", true},
                             {"user", services.accounts.user(owner->accountId)},
                             {"accessToken", current.token.toStdString()},
                             {"expiresAt", CloudDatabase::isoText(current.expiresMs).toStdString()}});
}

CloudReply success() {
    return CloudReply::json({{"success", true}});
}

} // namespace

void addAuthEndpoints(CloudRouter &router, CloudServices &services) {
    router.add("POST", kApi + "/auth/wechat",
               [&services](const ReceivedRequest &request, const QStringList &) {
                   return signInWithCode(services, request);
               });
    router.add("POST", kApi + "/auth/verify",
               [&services](const ReceivedRequest &request, const QStringList &) {
                   return verify(services, request);
               });
    router.add("POST", kApi + "/auth/logout",
               requireSignIn(services, [&services](const TokenOwner &owner, const ReceivedRequest &,
                                                   const QStringList &) {
                   // Works on the device row, so other tokens of the same device end along with
                   // the one that was presented.
                   services.accounts.revokeDeviceTokens(owner.deviceRow);
                   return success();
               }));
    router.add("GET", kApi + "/auth/devices",
               requireSignIn(services, [&services](const TokenOwner &owner, const ReceivedRequest &,
                                                   const QStringList &) {
                   return CloudReply::json(services.accounts.devices(owner.accountId));
               }));
    router.add("DELETE", kApi + "/auth/devices/*",
               requireSignIn(services, [&services](const TokenOwner &owner, const ReceivedRequest &,
                                                   const QStringList &args) {
                   bool numeric = false;
                   // The segment must be a whole number: "12" looks for row 12, while "abc" gets
                   // 404. A row of another account gives the same 404, since removeDevice also
                   // takes the account id.
                   const int64_t row = args[0].toLongLong(&numeric);
                   if (!numeric || !services.accounts.removeDevice(owner.accountId, row)) {
                       return CloudReply::error(404, QStringLiteral("not_found"),
                                                QStringLiteral("No such device"));
                   }
                   return success();
               }));
    router.add("DELETE", kApi + "/auth/account",
               requireSignIn(services, [&services](const TokenOwner &owner, const ReceivedRequest &,
                                                   const QStringList &) {
                   // Files go first: the uploads rows reference the account with ON DELETE
                   // CASCADE, so after deleteAccount the record of which files belonged to it is
                   // gone.
                   services.uploads.removeAccountFiles(owner.accountId);
                   services.accounts.deleteAccount(owner.accountId);
                   return success();
               }));
}

} // namespace quillmarsh::localcloud
