/*
 * Keeps each item as one database row whose payload is JSON text, written by put and parsed again
 * by list. Account, data type and item id together identify a row for the upsert. Neither put nor
 * list checks the data type, so callers do that with isDataType first.
 */
#include "sync_store.h"

#include <QStringList>

namespace quillmarsh::localcloud {

bool SyncStore::isDataType(const QString &dataType) {
    static const QStringList types = {"rule_template",   "condition_template", "action_template",
                                      "file_type_group", "common_dir",         "watchdog_user_rule"};
    return types.contains(dataType);
}

nlohmann::ordered_json SyncStore::list(int64_t accountId, const QString &dataType) {
    // An update keeps the row and its rowid, so an item that is stored again keeps its place in
    // the list.
    SqliteStatement list = db_.prepare("SELECT item_id, payload, created_at, updated_at FROM sync_items "
                                       "WHERE account_id = ?1 AND data_type = ?2 ORDER BY rowid");
    list.bind(1, accountId);
    list.bind(2, dataType);
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    while (list.step()) {
        items.push_back({{"id", list.columnText(0).toStdString()},
                         {"dataType", dataType.toStdString()},
                         {"payload", nlohmann::ordered_json::parse(list.columnUtf8(1))},
                         {"createdAt", list.columnText(2).toStdString()},
                         {"updatedAt", list.columnText(3).toStdString()}});
    }
    return items;
}

void SyncStore::put(int64_t accountId, const QString &dataType, const QString &itemId,
                    const nlohmann::ordered_json &payload) {
    const QString now = CloudDatabase::isoText(CloudDatabase::nowMs());
    // The conflict clause needs a unique key on exactly these three columns. One time value fills
    // both columns of a new row; on a conflict only payload and updated_at change.
    SqliteStatement upsert =
        db_.prepare("INSERT INTO sync_items(account_id, data_type, item_id, payload, created_at, updated_at) "
                    "VALUES(?1, ?2, ?3, ?4, ?5, ?5) ON CONFLICT(account_id, data_type, item_id) DO UPDATE "
                    "SET payload = ?4, "
                    "updated_at = ?5");
    upsert.bind(1, accountId);
    upsert.bind(2, dataType);
    upsert.bind(3, itemId);
    upsert.bind(4, QString::fromStdString(payload.dump()));
    upsert.bind(5, now);
    upsert.run();
}

int64_t SyncStore::remove(int64_t accountId, const QString &itemId) {
    // The data type is not part of the condition: an id used under two types loses both rows and
    // the answer is 2.
    SqliteStatement remove = db_.prepare("DELETE FROM sync_items WHERE account_id = ?1 AND item_id = ?2");
    remove.bind(1, accountId);
    remove.bind(2, itemId);
    remove.run();
    // The count belongs to the last change on this connection, so no other statement may run in
    // between.
    return db_.changes();
}

} // namespace quillmarsh::localcloud
