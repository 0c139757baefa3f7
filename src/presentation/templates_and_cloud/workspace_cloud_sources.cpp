/*
 * Builds, per data type, the bundle of functions and texts with which the cloud drawer lists,
 * shows, checks, downloads, deletes and selects items. workspaceCloudSource() fills it; the
 * adapters turn an item's raw payload into cells, chips and a validity status. Downloads are
 * wrapped in coroutines that wait for the store and then call the page's hooks: a reload on
 * success, a warning on a skip.
 */
#include "presentation/templates_and_cloud/workspace_cloud_sources.h"

#include "data/services/api/sync_api.h"
#include "presentation/templates_and_cloud/cloud_downloads.h"
#include "services/library/cloud_item_adapters.h"
#include "services/library/cloud_payloads.h"

namespace quillmarsh {

namespace {

using Download = std::function<QCoro::Task<void>(SyncDataItem)>;

QString payloadText(const SyncDataItem &item, const char *key) {
    return cloud_payloads::textOr(item.payload, key, QString());
}

QStringList dottedChips(const QStringList &extensions) {
    QStringList chips;
    for (const QString &extension : extensions) {
        // "txt" becomes ".txt", while ".pdf" stays as it is.
        chips.append(extension.startsWith(u'.') ? extension : u'.' + extension);
    }
    return chips;
}

// A condition template with a name and a tree that is more than "[]" or blanks.
ValidationStatus conditionTemplateStatus(const SyncDataItem &item) {
    const CloudConditionTemplateAdapter adapter(item);
    // Trimmed before the comparison, so that " [] " counts as empty too.
    const QString tree = adapter.conditionsJson().trimmed();
    const bool valid = !adapter.name().isEmpty() && !tree.isEmpty() && tree != QLatin1String("[]");
    return valid ? ValidationStatus::valid : ValidationStatus::invalid;
}

// An action template without a name, or whose "actions" is an empty list or absent, is invalid.
ValidationStatus actionTemplateStatus(const SyncDataItem &item) {
    const auto actions = item.payload.find("actions");
    // The end() test must come first, as the end iterator may not be dereferenced. A value that
    // isn't a list passes as present: {"actions": []} and a missing key are what fails.
    const bool noActions = actions == item.payload.end() || (actions->is_array() && actions->empty());
    const bool valid = !CloudActionTemplateAdapter(item).name().isEmpty() && !noActions;
    return valid ? ValidationStatus::valid : ValidationStatus::invalid;
}

ValidationStatus commonDirStatus(const SyncDataItem &item) {
    return ResourceLibraryValidationService::instance().validateCommonDir(CloudCommonDirAdapter(item).path());
}

// The local record a chosen item opens its wizard with.
Rule chosenRecord(const QString &dataType, const SyncDataItem &item, const QString &owner) {
    if (dataType == cloud_payloads::kConditionTemplate) {
        return CloudConditionTemplateAdapter(item).toLocal(owner);
    }
    if (dataType == cloud_payloads::kActionTemplate) {
        return CloudActionTemplateAdapter(item).toLocal(owner, false);
    }
    // Whatever is neither template kind is read as a protection rule, so callers must keep file
    // type groups and common folders away.
    return CloudWatchdogRuleAdapter(item).toLocal(owner);
}

using SkippableDownload = std::function<QCoro::Task<std::optional<cloud_downloads::Skipped>>(SyncDataItem)>;
using OwnedDownload = std::function<QCoro::Task<void>(SyncDataItem, QString)>;

// Everything by value: the run owns what it uses, whatever happens to the drawer meanwhile.
QCoro::Task<void> runSkippable(SkippableDownload download, WorkspaceCloudHooks hooks, QString dataType,
                               AppLocalizations texts, SyncDataItem item) {
    QCoro::Task<std::optional<cloud_downloads::Skipped>> running = download(std::move(item));
    // A failing download throws here, so neither hook runs and the exception goes on to whoever
    // awaits this task.
    const std::optional<cloud_downloads::Skipped> skipped = co_await std::move(running);
    if (skipped) {
        hooks.warn(texts.t(skipped->titleKey), texts.t(skipped->textKey));
    } else {
        hooks.reload(dataType);
    }
}

QCoro::Task<void> runReloading(OwnedDownload download, WorkspaceCloudHooks hooks, QString dataType, SyncDataItem item) {
    // The owner is asked for when the download starts, not when the source was built, so a sign-in
    // in between counts.
    QCoro::Task<void> running = download(std::move(item), hooks.owner());
    co_await std::move(running);
    hooks.reload(dataType);
}

// A download that may be skipped: the skip becomes the page's warning, the drawer sees success.
Download skippable(SkippableDownload download, WorkspaceCloudHooks hooks, QString dataType, AppLocalizations texts) {
    // The lambda is no coroutine itself: it passes copies into runSkippable(), whose frame keeps
    // them. A coroutine lambda would reach its captures through the lambda object, which may be
    // gone when it resumes.
    return [=](SyncDataItem item) { return runSkippable(download, hooks, dataType, texts, std::move(item)); };
}

// A download that always stores, then the list reloads.
Download reloading(OwnedDownload download, WorkspaceCloudHooks hooks, QString dataType) {
    return [=](SyncDataItem item) { return runReloading(download, hooks, dataType, std::move(item)); };
}

} // namespace

QCoro::Task<QList<SyncDataItem>> listCloudItems(QString dataType) {
    // Lives in the coroutine's frame, and so until the reply has come; the data type is taken by
    // value for the same reason.
    SyncApi api;
    co_return co_await api.list(dataType);
}

QCoro::Task<void> deleteCloudItem(SyncDataItem item) {
    SyncApi api;
    const QString id = item.id;
    co_await api.delete_(id);
}

// The headers are translated here once, so a change of language needs a new source. A type that
// matches no branch still gets the loader and deleter, but no download, headers or cells.
CloudDrawerSource workspaceCloudSource(const QString &dataType, const WorkspaceCloudHooks &hooks,
                                       const AppLocalizations &texts) {
    CloudDrawerSource source;
    source.loader = [dataType] { return listCloudItems(dataType); };
    source.deleter = &deleteCloudItem;
    if (dataType == cloud_payloads::kConditionTemplate) {
        source.download = reloading(&cloud_downloads::conditionTemplate, hooks, dataType);
        source.headers = {texts.t("thCondName"), texts.t("thDesc")};
        source.rowCells = [](const SyncDataItem &item) {
            // One cell per header, in the headers' order; a missing description becomes an empty
            // cell rather than shortening the row.
            const CloudConditionTemplateAdapter adapter(item);
            return QStringList{adapter.name(), adapter.description().value_or(QString())};
        };
        source.status = &conditionTemplateStatus;
    } else if (dataType == cloud_payloads::kActionTemplate) {
        source.download = reloading(&cloud_downloads::actionTemplate, hooks, dataType);
        source.headers = {texts.t("thActionName"), texts.t("thDesc")};
        source.rowCells = [](const SyncDataItem &item) {
            const CloudActionTemplateAdapter adapter(item);
            return QStringList{adapter.name(), adapter.description().value_or(QString())};
        };
        source.status = &actionTemplateStatus;
    } else if (dataType == cloud_payloads::kFileTypeGroup) {
        // Adds the owner to get the one-argument form skippable() expects; commonDir already has
        // that form and is passed directly.
        const auto download = [hooks](SyncDataItem item) { return cloud_downloads::fileTypeGroup(std::move(item), hooks.owner()); };
        source.download = skippable(download, hooks, dataType, texts);
        source.headers = {texts.t("thGroupName"), texts.t("thExtensions")};
        source.rowCells = [](const SyncDataItem &item) { return QStringList{CloudFileTypeGroupAdapter(item).name()}; };
        // The extensions go out as chips, not as text, hence two headers but a single cell.
        source.chips = [](const SyncDataItem &item) { return dottedChips(CloudFileTypeGroupAdapter(item).extensions()); };
    } else if (dataType == cloud_payloads::kCommonDir) {
        source.download = skippable(&cloud_downloads::commonDir, hooks, dataType, texts);
        source.headers = {texts.t("thDir")};
        source.rowCells = [](const SyncDataItem &item) { return QStringList{CloudCommonDirAdapter(item).path()}; };
        source.status = &commonDirStatus;
    } else if (dataType == cloud_payloads::kWatchdogUserRule) {
        source.download = reloading(&cloud_downloads::watchdogRule, hooks, dataType);
        source.headers = {texts.t("thType"), texts.t("thTarget"), texts.t("thNature"), texts.t("thDesc")};
        source.rowCells = [](const SyncDataItem &item) {
            // No adapter here: the texts come straight from the payload, with an empty string as
            // the fallback.
            return QStringList{payloadText(item, "type"), payloadText(item, "target"), payloadText(item, "nature"),
                               payloadText(item, "description")};
        };
    }
    // Without the hook the source has no select function at all; the two kinds left out are those
    // chosenRecord() has no conversion for.
    if (hooks.select && dataType != cloud_payloads::kFileTypeGroup && dataType != cloud_payloads::kCommonDir) {
        source.select = [hooks, dataType](const SyncDataItem &item) { hooks.select(dataType, chosenRecord(dataType, item, hooks.owner())); };
    }
    return source;
}

} // namespace quillmarsh
