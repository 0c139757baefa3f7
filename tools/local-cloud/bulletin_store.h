#pragma once

#include "cloud_database.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

namespace quillmarsh::localcloud {

// What the service's staff publish: announcements per region and releases.
class BulletinStore {
public:
    explicit BulletinStore(CloudDatabase &database) : db_(database.connection()) {}

    // Stores an announcement object as given (its "id" and "region" texts are required);
    // one with the same id is replaced.
    void putAnnouncement(const nlohmann::ordered_json &announcement);
    // The active announcements of the region (and of region "ALL"), newest first.
    nlohmann::ordered_json announcements(const QString &region);

    // Stores a version answer as given (its "latestBuild" whole number is required).
    void putRelease(const nlohmann::ordered_json &release);
    // The release with the highest build, or nothing when none is published.
    std::optional<nlohmann::ordered_json> latestRelease();

private:
    SqliteConnection &db_;
};

} // namespace quillmarsh::localcloud
