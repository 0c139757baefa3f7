#pragma once

#include "data/models/rule.h"
#include "l10n/app_localizations.h"
#include "presentation/templates_and_cloud/cloud_drawer_state.h"

#include <functional>

namespace quillmarsh {

class RuleViewModel;

// The cloud drawer of rule templates ("rule_template"): name and description columns; a
// download stores the template as a switched-off rule of the current user (a copy when a local
// rule has its id as uuid); select hands the template's rule to the page.
class CloudRulesDrawer {
public:
    CloudRulesDrawer() = delete;

    static CloudDrawerSource source(RuleViewModel &rules, std::function<void(const Rule &)> onSelect,
                                    const AppLocalizations &texts);
    // Sets the drawer up with the title of its mode.
    static void configure(CloudDrawerState &drawer, bool selectMode, RuleViewModel &rules,
                          std::function<void(const Rule &)> onSelect, const AppLocalizations &texts);

    static QCoro::Task<QList<SyncDataItem>> _loadTemplates();
    static QCoro::Task<void> _deleteTemplate(SyncDataItem item);
    static QCoro::Task<void> _downloadToLocal(RuleViewModel &rules, SyncDataItem item);
};

} // namespace quillmarsh
