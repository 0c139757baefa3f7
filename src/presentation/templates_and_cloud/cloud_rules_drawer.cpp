/*
 * Supplies a cloud drawer with the callbacks and texts for rule templates. Listing and deleting go
 * straight to the shared cloud functions, while a download turns the item into a rule and saves it
 * through the rule view model. Selecting builds a rule too, but hands it to the page and saves
 * nothing. Errors raised on the way are left to the drawer, which catches them around its
 * callbacks.
 */
#include "presentation/templates_and_cloud/cloud_rules_drawer.h"

#include "presentation/templates_and_cloud/cloud_downloads.h"
#include "presentation/templates_and_cloud/workspace_cloud_sources.h"
#include "presentation/view_models/rule_view_model.h"
#include "services/library/cloud_item_adapters.h"
#include "services/library/cloud_payloads.h"

#include <QPointer>

#include <algorithm>

namespace quillmarsh {

QCoro::Task<QList<SyncDataItem>> CloudRulesDrawer::_loadTemplates() {
    return listCloudItems(cloud_payloads::kRuleTemplate);
}

QCoro::Task<void> CloudRulesDrawer::_deleteTemplate(SyncDataItem item) {
    return deleteCloudItem(std::move(item));
}

QCoro::Task<void> CloudRulesDrawer::_downloadToLocal(RuleViewModel &rules, SyncDataItem item) {
    const QList<Rule> local = rules.rules();
    const bool isCopy = std::any_of(local.begin(), local.end(), [&](const Rule &rule) { return rule.uuid == item.id; });
    Rule rule = RuleTemplateAdapter(item).toRule(isCopy);
    // Must come before the save, so that a refused record raises while nothing has been written.
    cloud_downloads::requireNoNulPath(rule);
    // The test above sees only the view model's rules. An id held by a record of another kind is
    // settled here, and a copy does not need this step.
    if (!isCopy) {
        rule.uuid = cloud_downloads::localUuidFor(rule.uuid, RuleKind::autoSort);
    }
    QCoro::Task<void> saving = rules.saveRuleDirect(std::move(rule));
    co_await std::move(saving);
}

CloudDrawerSource CloudRulesDrawer::source(RuleViewModel &rules, std::function<void(const Rule &)> onSelect,
                                           const AppLocalizations &texts) {
    // The callbacks are stored in the drawer and may outlive the view model, so the download holds
    // a guarded pointer and raises once the model is gone.
    QPointer<RuleViewModel> model(&rules);
    CloudDrawerSource source;
    source.loader = [] { return _loadTemplates(); };
    source.deleter = [](SyncDataItem item) { return _deleteTemplate(std::move(item)); };
    source.download = [model](SyncDataItem item) -> QCoro::Task<void> {
        if (!model) {
            throw std::runtime_error("rule list is gone");
        }
        return _downloadToLocal(*model, std::move(item));
    };
    // Without a handler the select callback stays empty, which makes the drawer's selectItem() do
    // nothing.
    if (onSelect) {
        source.select = [onSelect](const SyncDataItem &item) { onSelect(RuleTemplateAdapter(item).toRule(false)); };
    }
    source.headers = {texts.t("ruleNameCol"), texts.t("descriptionCol")};
    // The text is fetched now and captured by value, so the row callback keeps no reference to
    // texts.
    const QString noDescription = texts.t("noDesc");
    source.rowCells = [noDescription](const SyncDataItem &item) {
        const RuleTemplateAdapter adapter(item);
        return QStringList{adapter.name(), adapter.description().value_or(noDescription)};
    };
    return source;
}

void CloudRulesDrawer::configure(CloudDrawerState &drawer, bool selectMode, RuleViewModel &rules,
                                 std::function<void(const Rule &)> onSelect, const AppLocalizations &texts) {
    drawer.configure(source(rules, std::move(onSelect), texts), selectMode,
                     texts.t(selectMode ? "createFromCloud" : "manageCloudRules"));
}

} // namespace quillmarsh
