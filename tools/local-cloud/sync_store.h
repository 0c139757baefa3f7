#pragma once

#include "cloud_database.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <cstdint>

namespace quillmarsh::localcloud {

// Library items in the cloud, per account and data type.
class SyncStore {
public:
    explicit SyncStore(CloudDatabase &database) : db_(database.connection()) {}

    static bool isDataType(const QString &dataType);

    // [{"id", "dataType", "payload", "createdAt", "updatedAt"}], oldest first.
    nlohmann::ordered_json list(int64_t accountId, const QString &dataType);
    // Stores the item, replacing one with the same id (its creation time is kept).
    void put(int64_t accountId, const QString &dataType, const QString &itemId,
             const nlohmann::ordered_json &payload);
    // Removes the account's items with that id; answers how many there were.
    int64_t remove(int64_t accountId, const QString &itemId);

private:
    SqliteConnection &db_;
};

} // namespace quillmarsh::localcloud
