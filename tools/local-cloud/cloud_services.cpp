/*
 * Holds the request checks the endpoints share: reading the bearer token, deciding whether it
 * signs the caller in, and extracting JSON fields. Bad input comes back as an empty result, which
 * the caller turns into a 400 or 401.
 */
#include "cloud_services.h"

namespace quillmarsh::localcloud {

std::optional<TokenOwner> CloudServices::signedIn(const ReceivedRequest &request) {
    const QString token = bearerToken(request);
    if (token.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<TokenOwner> owner = accounts.tokenOwner(token);
    // A token expiring at this very millisecond already counts as expired.
    if (!owner || owner->revoked || owner->expiresMs <= CloudDatabase::nowMs()) {
        return std::nullopt;
    }
    return owner;
}

QString bearerToken(const ReceivedRequest &request) {
    const QByteArray value = request.header("Authorization");
    if (!value.startsWith("Bearer ")) {
        return {};
    }
    // "Bearer abc" gives "abc"; a prefix with nothing but spaces after it gives an empty text,
    // which callers treat as no token.
    return QString::fromUtf8(value.mid(7).trimmed());
}

std::optional<nlohmann::ordered_json> jsonObjectBody(const ReceivedRequest &request) {
    // The final false turns off exceptions: broken or empty input yields a discarded value, which
    // is_object rejects just like an array or a number.
    nlohmann::ordered_json body =
        nlohmann::ordered_json::parse(request.body.begin(), request.body.end(), nullptr, false);
    if (!body.is_object()) {
        return std::nullopt;
    }
    return body;
}

CloudReply unauthorized() {
    return CloudReply::error(401, QStringLiteral("unauthorized"),
                             QStringLiteral("Sign-in required or expired"));
}

CloudReply badRequest(const QString &message) {
    return CloudReply::error(400, QStringLiteral("bad_request"), message);
}

} // namespace quillmarsh::localcloud

namespace quillmarsh::localcloud {
std::optional<QString> textField(const nlohmann::ordered_json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    // An empty text is returned as present, so a caller that needs content must test for that
    // itself.
    return QString::fromStdString(found->get<std::string>());
}
} // namespace quillmarsh::localcloud
