#pragma once

#include "data/models/rule.h"
#include "data/services/api/sync_records.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The downloads of cloud library items into the local library of the owner. Each completes when
// the item was stored or skipped and raises when storing failed (the store refuses another
// owner's record and the built-in protection rules). A cloud id becomes the local uuid unless a
// record of another kind already holds it; then the item is stored under a new uuid.
namespace quillmarsh::cloud_downloads {

// Why a download stored nothing: the warning the page shows {title key, text key}.
struct Skipped {
    QString titleKey;
    QString textKey;
};

// The uuid the downloaded record of this kind takes.
QString localUuidFor(const QString &cloudId, RuleKind kind);

// Raises, so that the drawer shows the reason and nothing is stored, when the record names a
// place with U+0000 (a folder, a protection target, a step's destination or parameters).
void requireNoNulPath(const Rule &record);

// Replaces a local template with the same uuid.
QCoro::Task<void> conditionTemplate(SyncDataItem item, QString owner);
// A copy (new uuid, " (副本)") when the owner has a template with the id already.
QCoro::Task<void> actionTemplate(SyncDataItem item, QString owner);
// Skipped when the owner has a group with the id already.
QCoro::Task<std::optional<Skipped>> fileTypeGroup(SyncDataItem item, QString owner);
// Skipped when the folder is listed already (exact text).
QCoro::Task<std::optional<Skipped>> commonDir(SyncDataItem item);
// Stored as a user-level rule; the protection check forgets its rules.
QCoro::Task<void> watchdogRule(SyncDataItem item, QString owner);

} // namespace quillmarsh::cloud_downloads
