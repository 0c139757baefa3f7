/*
 * Keeps announcements and releases as whole JSON texts, with only the values needed for lookup and
 * ordering copied into columns. The put methods check those values before writing, and the readers
 * parse the stored text back, so extra keys survive the round trip.
 */
#include "bulletin_store.h"

#include <stdexcept>

namespace quillmarsh::localcloud {

void BulletinStore::putAnnouncement(const nlohmann::ordered_json &announcement) {
    // The null default makes an absent key fail the same is_string test as a value of the wrong
    // type.
    if (!announcement.value("id", nlohmann::ordered_json()).is_string() ||
        !announcement.value("region", nlohmann::ordered_json()).is_string()) {
        throw std::invalid_argument("an announcement needs the texts \"id\" and \"region\"");
    }
    // REPLACE deletes the old row and inserts a new one with a fresh highest rowid, so publishing
    // an id again moves it to the top of the list.
    SqliteStatement upsert =
        db_.prepare("INSERT OR REPLACE INTO announcements(id, region, body) VALUES(?1, ?2, ?3)");
    upsert.bind(1, QString::fromStdString(announcement["id"].get<std::string>()));
    upsert.bind(2, QString::fromStdString(announcement["region"].get<std::string>()));
    upsert.bind(3, QString::fromStdString(announcement.dump()));
    upsert.run();
}

nlohmann::ordered_json BulletinStore::announcements(const QString &region) {
    SqliteStatement list =
        db_.prepare("SELECT body FROM announcements WHERE region IN (?1, 'ALL') ORDER BY rowid DESC");
    // Only the requested region is upper-cased: "cn" finds rows stored as "CN". Regions must
    // therefore be published in upper case.
    list.bind(1, region.toUpper());
    nlohmann::ordered_json result = nlohmann::ordered_json::array();
    while (list.step()) {
        nlohmann::ordered_json announcement = nlohmann::ordered_json::parse(list.columnUtf8(0));
        // The flag lives only inside the JSON, so it is tested after parsing; an announcement
        // without it counts as active.
        if (announcement.value("isActive", true) != false) {
            result.push_back(std::move(announcement));
        }
    }
    return result;
}

void BulletinStore::putRelease(const nlohmann::ordered_json &release) {
    // 12 passes, while 12.5, "12" or a missing key throws.
    if (!release.value("latestBuild", nlohmann::ordered_json()).is_number_integer()) {
        throw std::invalid_argument("a release needs the whole number \"latestBuild\"");
    }
    SqliteStatement upsert = db_.prepare("INSERT OR REPLACE INTO releases(build, body) VALUES(?1, ?2)");
    upsert.bind(1, release["latestBuild"].get<int64_t>());
    upsert.bind(2, QString::fromStdString(release.dump()));
    upsert.run();
}

std::optional<nlohmann::ordered_json> BulletinStore::latestRelease() {
    // Ordered by build number, not by time: publishing 12 and then 11 still yields 12.
    SqliteStatement find = db_.prepare("SELECT body FROM releases ORDER BY build DESC LIMIT 1");
    if (!find.step()) {
        return std::nullopt;
    }
    return nlohmann::ordered_json::parse(find.columnUtf8(0));
}

} // namespace quillmarsh::localcloud
