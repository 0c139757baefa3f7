#pragma once

#include "data/models/rule.h"
#include "l10n/app_localizations.h"
#include "presentation/templates_and_cloud/cloud_drawer_state.h"

#include <QString>
#include <QVariantMap>

#include <functional>

namespace quillmarsh {

// The items of one data type kept in the cloud, in the service's order; and the removal of one.
QCoro::Task<QList<SyncDataItem>> listCloudItems(QString dataType);
QCoro::Task<void> deleteCloudItem(SyncDataItem item);

// What the page does around the downloads of the five library kinds.
struct WorkspaceCloudHooks {
    // The signed-in user's id as decimal text, "" when nobody is signed in.
    std::function<QString()> owner;
    // The list of the data type reads its items again.
    std::function<void(const QString &dataType)> reload;
    // A warning info bar of the page (a skipped download).
    std::function<void(const QString &title, const QString &text)> warn;
    // Select mode: the chosen item made a local record of the owner, for the wizard of its kind
    // (a template keeps the cloud id as uuid, so the wizard's save replaces a local one).
    std::function<void(const QString &dataType, const Rule &chosen)> select;
};

// The drawer source of a library kind ("condition_template", "action_template",
// "file_type_group", "common_dir", "watchdog_user_rule"): loader, deleter, download, select (for
// the two template kinds and the protection rules), header and row texts.
CloudDrawerSource workspaceCloudSource(const QString &dataType, const WorkspaceCloudHooks &hooks,
                                       const AppLocalizations &texts);

} // namespace quillmarsh
