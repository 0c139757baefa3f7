/*
 * Keeps the ids of read announcements as one string list in the settings, read as a set and
 * extended by merging. An absent list counts as empty.
 */
#include "data/services/announcement_read_service.h"

#include "data/services/settings_store.h"

namespace quillmarsh {

namespace {

const QString kReadIdsKey = QStringLiteral("read_announcement_ids");

QStringList storedIds() {
    return SettingsStore().getStringList(kReadIdsKey).value_or(QStringList());
}

} // namespace

QCoro::Task<QSet<QString>> AnnouncementReadService::getReadAnnouncementIds() {
    const QStringList ids = storedIds();
    co_return QSet<QString>(ids.begin(), ids.end());
}

QCoro::Task<void> AnnouncementReadService::markMultipleAsRead(QStringList ids) {
    QStringList merged = storedIds();
    for (const QString &id : ids) {
        // The test runs against the growing list, so an id repeated within ids is added once too.
        if (!merged.contains(id)) {
            merged.append(id);
        }
    }
    SettingsStore().setStringList(kReadIdsKey, merged);
    co_return;
}

} // namespace quillmarsh
