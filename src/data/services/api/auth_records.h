#pragma once

#include "platform/date_time.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillmarsh {

// The signed-in user.
struct UserInfo {
    qint64 id = 0;
    std::optional<QString> email;
    std::optional<DateTime> createdAt;
    std::optional<QString> registerType;

    // "id" is a whole number or a text of decimal digits; anything else raises.
    static UserInfo fromJson(const nlohmann::ordered_json &json);
};

// The answer of a code sign-in.
struct AuthResult {
    QString accessToken;
    std::optional<DateTime> expiresAt;
    UserInfo user;

    // The token from "accessToken", else "access_token".
    static AuthResult fromJson(const nlohmann::ordered_json &json);
};

// The answer of a token verification.
struct VerifyResult {
    bool valid = false;
    std::optional<UserInfo> user;

    static VerifyResult fromJson(const nlohmann::ordered_json &json);
};

// One device of the account.
struct DeviceInfo {
    // The server's record id, used to remove the device.
    QString id;
    QString name;
    // The installation's own device id.
    std::optional<QString> deviceId;
    DateTime lastLoginAt;

    // The name from "name", else "deviceName".
    static DeviceInfo fromJson(const nlohmann::ordered_json &json);
};

} // namespace quillmarsh
