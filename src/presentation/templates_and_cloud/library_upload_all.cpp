/*
 * Uploads the user's whole library in one run, one batch for each kind of record, and sums up the
 * outcome for a notice. uploadKinds() describes how each kind is read and turned into payloads,
 * uploadAllLibraryItems() walks that list and counts, and uploadAllNotice() picks severity and
 * texts from the counts. The position of a kind in the list is also its index in the stored
 * counts, and the notice relies on the same order.
 */
#include "presentation/templates_and_cloud/library_upload_all.h"

#include "core/error_text.h"
#include "core/user_context.h"
#include "data/services/api/sync_api.h"
#include "presentation/rule_workspace/current_library.h"
#include "presentation/view_models/rule_view_model.h"
#include "services/library/cloud_payloads.h"
#include "services/recent_paths_service.h"

#include <QDebug>

#include <functional>
#include <numeric>

namespace quillmarsh {

namespace {

using cloud_payloads::Json;
using PayloadOf = std::function<Json(const Rule &)>;

// One kind of the run: its data type, how its records are read and how one becomes a payload.
struct UploadKind {
    QString dataType;
    std::function<QList<Rule>()> read;
    PayloadOf payloadOf;
};

// Pairs each payload with its record's uuid as the id. An exception from one payload ends the
// whole batch of that kind before anything of it is sent.
Json batchItems(const QList<Rule> &records, const PayloadOf &payloadOf) {
    Json items = Json::array();
    for (const Rule &record : records) {
        items.push_back(Json{{"id", record.uuid.toStdString()}, {"payload", payloadOf(record)}});
    }
    return items;
}

// Works on its own copy of the list, so dropping the system-level rules leaves the library
// untouched.
QList<Rule> withoutSystemRules(QList<Rule> rules) {
    rules.removeIf([](const Rule &rule) { return rule.watchdogLevel == WatchdogLevel::system; });
    return rules;
}

// The order here must match the names in uploadAllNotice(). The owner is captured by value and so
// stays the same for the whole run. The rule kind stands first, so the raw rules pointer is read
// before the first wait; a null one gives an empty list.
QList<UploadKind> uploadKinds(RuleViewModel *rules, const QString &owner) {
    return {
        {cloud_payloads::kRuleTemplate, [rules] { return rules ? rules->rules() : QList<Rule>(); },
         &cloud_payloads::ruleTemplatePayload},
        {cloud_payloads::kConditionTemplate, [=] { return currentLibrary().getConditionTemplates(owner); },
         &cloud_payloads::conditionTemplatePayload},
        {cloud_payloads::kActionTemplate, [=] { return currentLibrary().getActionTemplates(owner); },
         &cloud_payloads::actionTemplatePayload},
        {cloud_payloads::kFileTypeGroup, [=] { return currentLibrary().getCustomFileTypeGroups(owner); },
         &cloud_payloads::fileTypeGroupPayload},
        {cloud_payloads::kCommonDir, [] { return RecentPathsService::instance().records; },
         [](const Rule &record) {
             // value(0) gives an empty string for a record without source folders, where at(0)
             // would be out of range.
             return cloud_payloads::commonDirPayload(record.sourceDirs.value(0));
         }},
        {cloud_payloads::kWatchdogUserRule, [=] { return withoutSystemRules(currentLibrary().getWatchdogRules(owner)); },
         &cloud_payloads::watchdogRulePayload},
    };
}

} // namespace

qint64 UploadAllCounts::totalStored() const {
    // The type of the start value sets the type of the sum, so it is added up in 64 bits.
    return std::accumulate(stored.begin(), stored.end(), qint64{0});
}

QCoro::Task<UploadAllCounts> uploadAllLibraryItems(RuleViewModel *rules) {
    UploadAllCounts counts;
    const QList<UploadKind> kinds = uploadKinds(rules, UserContext::instance().uid());
    try {
        SyncApi api;
        for (qsizetype kind = 0; kind < kinds.size(); ++kind) {
            const QList<Rule> records = kinds[kind].read();
            // A kind without records sends no request and adds nothing to either count.
            if (records.isEmpty()) {
                continue;
            }
            // Catches per kind, so the next kinds still run after a failure. A batch of 4 records
            // that raises adds 4 to failed, while one that is answered adds just the failures the
            // answer reports.
            try {
                const Json items = batchItems(records, kinds[kind].payloadOf);
                const QString dataType = kinds[kind].dataType;
                QCoro::Task<UploadBatchResult> sending = api.uploadBatch(dataType, items);
                const UploadBatchResult answer = co_await std::move(sending);
                counts.stored[kind] = answer.successCount;
                counts.failed += answer.failCount;
            } catch (...) {
                counts.failed += records.size();
                if (kinds[kind].dataType == cloud_payloads::kActionTemplate) {
                    qDebug().noquote() << "Action template batch upload failed: " + errorText(std::current_exception());
                }
            }
        }
    } catch (...) {
        // Reached when the API object cannot be set up or reading a kind's records raises. That
        // ends the run and counts as 1 failure, while the counts of the kinds already sent are
        // kept.
        counts.failed += 1;
    }
    co_return counts;
}

QVariantMap uploadAllNotice(const UploadAllCounts &counts) {
    // With nothing stored, the failures decide: 0 stored and 0 failed tells that there was nothing
    // to upload, 0 stored and 3 failed is an error. With 5 stored and 1 failed the code goes on
    // below and gives a warning with the counts.
    if (counts.totalStored() == 0) {
        return counts.failed == 0
                   ? QVariantMap{{"severity", "info"}, {"titleKey", "uploadAll"}, {"textKey", "uploadAllEmpty"}}
                   : QVariantMap{{"severity", "error"}, {"titleKey", "uploadFailed"}, {"textKey", "uploadAllPartial"}};
    }
    // Names the stored counts by position, so a kind added to or moved in uploadKinds() needs the
    // same change here and in the loop's bound.
    const char *names[] = {"rules", "conditions", "actions", "groups", "dirs", "watchdogs"};
    QVariantMap arguments;
    for (int kind = 0; kind < 6; ++kind) {
        arguments.insert(names[kind], QString::number(counts.stored[kind]));
    }
    return {{"severity", counts.failed == 0 ? "success" : "warning"},
            {"titleKey", "uploadAll"},
            {"textKey", "uploadAllSuccess"},
            {"arguments", arguments}};
}

} // namespace quillmarsh
