/*
 * Turns the JSON of the account endpoints into plain records, or raises ApiDecodeError. Each
 * decoder first checks that it was given an object, then fills an aggregate by position, so the
 * order of values must match the field order in the struct. Sign-in and verification both hand
 * their nested user to the same user decoder.
 */
#include "data/services/api/auth_records.h"

#include "data/services/api/api_json.h"

namespace quillmarsh {

using namespace api_json;

namespace {

// A JSON integer is taken directly and a text is parsed in base 10, so 42 and "42" both give 42.
// With no key, another type, "12.5" or a text beyond qint64, ok stays false and the decoder
// raises.
qint64 userId(const Json &json) {
    const Json *value = find(json, "id");
    if (value && value->is_number_integer()) {
        return value->get<qint64>();
    }
    bool ok = false;
    const qint64 parsed =
        value && value->is_string() ? QString::fromStdString(value->get<std::string>()).toLongLong(&ok) : 0;
    if (!ok) {
        throw ApiDecodeError(QStringLiteral("\"id\" of a user must be a whole number"));
    }
    return parsed;
}

// The first of two keys that holds a text; raises when neither does.
QString eitherText(const Json &json, const char *first, const char *second) {
    if (std::optional<QString> text = optionalText(json, first)) {
        return *text;
    }
    return requiredText(json, second);
}

} // namespace

UserInfo UserInfo::fromJson(const Json &json) {
    requireObject(json, "user");
    return {userId(json), optionalText(json, "email"), lenientDate(json, "createdAt"),
            optionalText(json, "registerType")};
}

AuthResult AuthResult::fromJson(const Json &json) {
    requireObject(json, "sign-in answer");
    const Json *user = find(json, "user");
    if (!user) {
        throw ApiDecodeError(QStringLiteral("\"user\" is required"));
    }
    return {eitherText(json, "accessToken", "access_token"), lenientDate(json, "expiresAt"),
            UserInfo::fromJson(*user)};
}

VerifyResult VerifyResult::fromJson(const Json &json) {
    requireObject(json, "verification answer");
    const Json *user = find(json, "user");
    // A missing "valid" counts as not valid. A user may be absent here, unlike at sign-in, but one
    // that is present must decode.
    return {optionalBool(json, "valid").value_or(false),
            user ? std::optional<UserInfo>(UserInfo::fromJson(*user)) : std::nullopt};
}

DeviceInfo DeviceInfo::fromJson(const Json &json) {
    requireObject(json, "device");
    return {requiredText(json, "id"), eitherText(json, "name", "deviceName"), optionalText(json, "deviceId"),
            strictDate(json, "lastLoginAt")};
}

} // namespace quillmarsh
