/*
 * Saves items downloaded from the cloud into the local library, with one coroutine per kind of
 * item. Each converts the item through its adapter, settles the local uuid, and waits for the
 * write. Path checks and checks for duplicates come before the write, so a throw or a Skipped
 * result leaves the store as it was. Parameters are taken by value, so the coroutine's frame keeps
 * them alive across the wait.
 */
#include "presentation/templates_and_cloud/cloud_downloads.h"

#include "core/nul_text.h"
#include "data/models/rule_path_texts.h"
#include "data/services/store/sql_filter.h"
#include "presentation/rule_workspace/current_library.h"
#include "services/library/cloud_item_adapters.h"
#include "services/protection/watchdog_service.h"
#include "services/recent_paths_service.h"

#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace quillmarsh::cloud_downloads {

namespace {

bool holdsUuid(const QList<Rule> &records, const QString &uuid) {
    return std::any_of(records.begin(), records.end(), [&](const Rule &record) { return record.uuid == uuid; });
}

} // namespace

// The cloud id is kept if it is free or held by a record of the same kind. If another kind holds
// it, a new uuid avoids a clash with that record.
QString localUuidFor(const QString &cloudId, RuleKind kind) {
    const std::optional<Rule> holder =
        DatabaseService::instance().store().rules().first(SqlFilter().equals("uuid", cloudId));
    if (holder && holder->kind != kind) {
        return QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    return cloudId;
}

void requireNoNulPath(const Rule &record) {
    if (ruleHoldsNulPath(record)) {
        throw std::runtime_error(kNulPathReason.toStdString());
    }
}

QCoro::Task<void> conditionTemplate(SyncDataItem item, QString owner) {
    Rule rule = CloudConditionTemplateAdapter(item).toLocal(owner);
    rule.uuid = localUuidFor(rule.uuid, RuleKind::conditionTemplate);
    co_await DatabaseService::instance().store().awaitedWrite([&] { currentLibrary().saveConditionTemplate(rule); });
}

QCoro::Task<void> actionTemplate(SyncDataItem item, QString owner) {
    // Looked up before the conversion, because the adapter needs to know whether the owner already
    // has this template. If so, the uuid the adapter gives is kept.
    const bool present = holdsUuid(currentLibrary().getActionTemplates(owner), item.id);
    Rule rule = CloudActionTemplateAdapter(item).toLocal(owner, present);
    requireNoNulPath(rule);
    if (!present) {
        rule.uuid = localUuidFor(rule.uuid, RuleKind::actionTemplate);
    }
    co_await DatabaseService::instance().store().awaitedWrite([&] { currentLibrary().saveActionTemplate(rule); });
}

QCoro::Task<std::optional<Skipped>> fileTypeGroup(SyncDataItem item, QString owner) {
    // A group the owner already has is left untouched and reported as skipped, not overwritten.
    if (holdsUuid(currentLibrary().getCustomFileTypeGroups(owner), item.id)) {
        co_return Skipped{QStringLiteral("groupExists"), QStringLiteral("groupExistsDesc")};
    }
    const CloudFileTypeGroupAdapter adapter(item);
    Rule group;
    group.kind = RuleKind::fileTypeGroup;
    group.uuid = localUuidFor(item.id, RuleKind::fileTypeGroup);
    group.uid = owner;
    group.name = adapter.name();
    group.extensions = adapter.extensions();
    group.createdAt = item.createdAt;
    // The lambda may capture by reference because the coroutine waits for the write, and its
    // locals live until then.
    co_await DatabaseService::instance().store().awaitedWrite([&] { currentLibrary().saveCustomFileTypeGroup(group); });
    co_return std::nullopt;
}

QCoro::Task<std::optional<Skipped>> commonDir(SyncDataItem item) {
    const QString path = CloudCommonDirAdapter(item).path();
    if (holdsNul(path)) {
        throw std::runtime_error(kNulPathReason.toStdString());
    }
    RecentPathsService &recent = RecentPathsService::instance();
    // Duplicates are found by path, not by id, so the same folder under another cloud id is
    // skipped too.
    if (recent.paths.contains(path)) {
        co_return Skipped{QStringLiteral("dirExists"), QStringLiteral("dirExistsDesc")};
    }
    const QString localId = localUuidFor(item.id, RuleKind::commonDir);
    co_await DatabaseService::instance().store().awaitedWrite([&] { recent.addPath(path, localId); });
    co_return std::nullopt;
}

QCoro::Task<void> watchdogRule(SyncDataItem item, QString owner) {
    Rule rule = CloudWatchdogRuleAdapter(item).toLocal(owner);
    requireNoNulPath(rule);
    rule.uuid = localUuidFor(rule.uuid, RuleKind::watchdog);
    co_await DatabaseService::instance().store().awaitedWrite([&] { currentLibrary().saveWatchdogRule(rule); });
    // Comes after the finished write; dropped earlier, the cache could be filled again without the
    // new rule.
    WatchdogService::instance().invalidateCache();
}

} // namespace quillmarsh::cloud_downloads
