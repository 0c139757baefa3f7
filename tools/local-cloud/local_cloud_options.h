#pragma once

#include <QString>

#include <chrono>
#include <cstdint>

namespace quillmarsh::localcloud {

struct LocalCloudOptions {
    // Where the state file and uploaded images live; created when missing.
    QString dataFolder;
    // How long a bearer token is valid.
    std::chrono::milliseconds tokenLifetime = std::chrono::hours(24 * 15);
    // Whether a sign-in answer names the token's expiry; an answer without one leaves the
    // program to assume its own default lifetime.
    bool signInNamesExpiry = true;
    // How long after its expiry a token may still be renewed by "/auth/verify".
    std::chrono::milliseconds renewalWindow = std::chrono::hours(24 * 30);
    // How long a sign-in code may be redeemed.
    std::chrono::milliseconds codeLifetime = std::chrono::minutes(5);
    // Largest image "/reports/upload" takes.
    int64_t uploadSizeCap = 5 * 1024 * 1024;
};

} // namespace quillmarsh::localcloud
