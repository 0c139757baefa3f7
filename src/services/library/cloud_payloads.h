#pragma once

#include "data/models/action_item.h"
#include "data/models/condition_item.h"
#include "data/models/rule.h"

#include <QString>

#include <nlohmann/json.hpp>

// The payloads of library items in the cloud, one writer per data type, with the readers of the
// parts that several kinds share. Enumerations travel by value name; a name that matches no value
// reads as a fixed default. Keys stand in the order the service's other clients expect.
namespace quillmarsh::cloud_payloads {

using Json = nlohmann::ordered_json;

inline const QString kRuleTemplate = QStringLiteral("rule_template");
inline const QString kConditionTemplate = QStringLiteral("condition_template");
inline const QString kActionTemplate = QStringLiteral("action_template");
inline const QString kFileTypeGroup = QStringLiteral("file_type_group");
inline const QString kCommonDir = QStringLiteral("common_dir");
inline const QString kWatchdogUserRule = QStringLiteral("watchdog_user_rule");

// Raised when a record cannot become a payload (a schedule or condition text that is no JSON).
class PayloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An automatic rule. A folder or condition-tree text that does not decode to a list is left out;
// a schedule that is not a JSON object raises PayloadError.
Json ruleTemplatePayload(const Rule &rule);
// Raises PayloadError when the condition tree is not JSON.
Json conditionTemplatePayload(const Rule &rule);
Json actionTemplatePayload(const Rule &rule);
Json fileTypeGroupPayload(const Rule &group);
Json commonDirPayload(const QString &path);
Json watchdogRulePayload(const Rule &rule);

Json conditionObject(const ConditionItem &condition);
Json actionObject(const ActionItem &action);
ConditionItem conditionFromObject(const Json &object);
ActionItem actionFromObject(const Json &object);

// "Create", "Modify", "Delete", "Scheduled", "Manual"; every other word reads as manual.
QString triggerWord(RuleTriggerType trigger);
RuleTriggerType triggerFromWord(const QString &word);

// Readers of one payload key: a missing key, or one of another JSON type, gives the fallback.
QString textOr(const Json &payload, const char *key, const QString &fallback);
std::optional<QString> optionalText(const Json &payload, const char *key);
// A JSON text of the value (compact), as stored in the record's JSON fields.
QString jsonText(const Json &value);

// The enumeration value named by the key, or the fallback.
template <typename E> E enumOr(const Json &payload, const char *key, E fallback) {
    E value = fallback;
    return enumFromName(textOr(payload, key, QString()), value) ? value : fallback;
}

} // namespace quillmarsh::cloud_payloads
