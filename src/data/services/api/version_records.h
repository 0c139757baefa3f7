#pragma once

#include "platform/date_time.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillmarsh {

// The answer of "/system/version": the latest release and what the installer must prove.
// A present key of the wrong JSON type makes the whole answer undecodable.
struct VersionInfo {
    QString latestVersion = QStringLiteral("0.0.0");
    qint64 latestBuild = 0;
    qint64 minBuild = 0;
    QString changelogZh;
    QString changelogEn;
    QString downloadUrl;
    // True only for the JSON boolean true.
    bool forceUpdate = false;
    std::optional<DateTime> releaseDate;
    // SHA-256 of the installer as hex, "" when absent.
    QString sha256;
    // Ed25519 signature over the installer's 32 digest bytes, base64, "" when absent.
    QString signature;

    static VersionInfo fromJson(const nlohmann::ordered_json &json);

    // The Chinese changelog when the operating system's locale is Chinese, else the English one.
    QString changelog() const;
};

} // namespace quillmarsh
