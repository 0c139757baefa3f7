/*
 * Turns the JSON payloads of cloud items into typed values and local Rule records. Small accessors
 * each read one key and choose what stands in for a missing or wrongly typed value; toRule and
 * toLocal combine them with the item's id and times into a new Rule, returned by value. A record
 * keeps the cloud id as its uuid unless a copy is asked for, which gets a fresh uuid and a marked
 * name. The accessors read the payload anew at each call and cache nothing.
 */
#include "services/library/cloud_item_adapters.h"

#include "services/library/cloud_payloads.h"

#include <QUuid>

namespace quillmarsh {

using cloud_payloads::enumOr;
using cloud_payloads::Json;
using cloud_payloads::optionalText;
using cloud_payloads::textOr;

namespace {

// A missing key and a value of another type both give null, so callers need one check. The pointer
// leads into the payload itself and holds only while that payload lives unchanged.
const Json *arrayAt(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    return found != payload.end() && found->is_array() ? &*found : nullptr;
}

// Elements that are not objects are skipped and the rest keep their order, so read may rely on
// getting an object. A missing list gives an empty one.
template <typename Item, typename Read> QList<Item> objectsAt(const Json &payload, const char *key, Read read) {
    QList<Item> items;
    if (const Json *list = arrayAt(payload, key)) {
        for (const Json &element : *list) {
            if (element.is_object()) {
                items.append(read(element));
            }
        }
    }
    return items;
}

// JSON null counts as absent, like a missing key; any other value, whatever its type, is handed on
// as JSON text.
std::optional<QString> encodedAt(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    if (found == payload.end() || found->is_null()) {
        return std::nullopt;
    }
    return cloud_payloads::jsonText(*found);
}

QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// The suffix means "copy". It is added without looking at the name, so copying a copy carries it
// twice.
QString cloudCopyName(const QString &name) {
    return name + QStringLiteral(" (副本)");
}

QString RuleTemplateAdapter::name() const {
    return textOr(payload(), "name", QString());
}

std::optional<QString> RuleTemplateAdapter::description() const {
    return optionalText(payload(), "description");
}

QList<ConditionItem> RuleTemplateAdapter::conditions() const {
    return objectsAt<ConditionItem>(payload(), "conditions", &cloud_payloads::conditionFromObject);
}

QList<ActionItem> RuleTemplateAdapter::actions() const {
    return objectsAt<ActionItem>(payload(), "actions", &cloud_payloads::actionFromObject);
}

std::optional<QString> RuleTemplateAdapter::conditionsJson() const {
    return encodedAt(payload(), "conditionsJson");
}

std::optional<QString> RuleTemplateAdapter::sourceDirsMeta() const {
    return encodedAt(payload(), "sourceDirsMeta");
}

std::optional<QString> RuleTemplateAdapter::scheduleConfig() const {
    return encodedAt(payload(), "scheduleConfig");
}

// Absent means that the payload has no trigger list, which differs from an empty list. A non-text
// element becomes an empty word instead of being dropped, so the words keep the length and
// positions of the array.
std::optional<QStringList> RuleTemplateAdapter::triggers() const {
    const Json *list = arrayAt(payload(), "triggers");
    if (!list) {
        return std::nullopt;
    }
    QStringList words;
    for (const Json &word : *list) {
        words.append(word.is_string() ? QString::fromStdString(word.get<std::string>()) : QString());
    }
    return words;
}

std::optional<QString> RuleTemplateAdapter::triggerMode() const {
    return optionalText(payload(), "triggerMode");
}

QString RuleTemplateAdapter::matchMode() const {
    return textOr(payload(), "matchMode", QStringLiteral("all"));
}

int64_t RuleTemplateAdapter::debounceSeconds() const {
    const auto found = payload().find("debounceSeconds");
    if (found == payload().end() || !found->is_number()) {
        return 3;
    }
    // A fraction is cut toward zero, so 2.9 gives 2. A number written as text, such as "5", has
    // already taken the default of 3 above.
    return found->is_number_float() ? static_cast<int64_t>(found->get<double>()) : found->get<int64_t>();
}

// The rule comes without an owner, so a caller that needs one must set uid itself. Creation and
// update times are the cloud item's, also for a copy.
Rule RuleTemplateAdapter::toRule(bool isCopy) const {
    Rule rule;
    rule.kind = RuleKind::autoSort;
    rule.uuid = isCopy ? newUuid() : cloudId();
    rule.uid = std::nullopt;
    rule.createdAt = item().createdAt;
    rule.updatedAt = item().updatedAt;
    rule.name = isCopy ? cloudCopyName(name()) : name();
    rule.description = description();
    // The engine looks up enabled rules only, so real-time events pass this rule by until it is
    // switched on.
    rule.isEnabled = false;
    rule.debounceSeconds = debounceSeconds();
    // A missing mode reads as "all" through matchMode(), but any other text, even "ALL", gives
    // any.
    rule.matchMode = matchMode() == QLatin1String("all") ? RuleMatchMode::all : RuleMatchMode::any;
    // Without a mode in the payload the default of a new Rule stays.
    if (const std::optional<QString> mode = triggerMode()) {
        rule.triggerMode = *mode;
    }
    if (const std::optional<QStringList> words = triggers()) {
        for (const QString &word : *words) {
            rule.triggers.append(cloud_payloads::triggerFromWord(word));
        }
    }
    // The folder list and its settings text come from the same array, which keeps them in step.
    // sourceDirsMeta() would also accept a value that is not an array, so it is not used here.
    // [{"path":"/in"}, {"path":null}, 7] gives the single source folder "/in", while the text
    // keeps all three elements.
    if (const Json *folders = arrayAt(payload(), "sourceDirsMeta")) {
        rule.sourceDirsMeta = cloud_payloads::jsonText(*folders);
        for (const Json &folder : *folders) {
            if (folder.is_object() && folder.contains("path") && !folder["path"].is_null()) {
                const Json &path = folder["path"];
                rule.sourceDirs.append(path.is_string() ? QString::fromStdString(path.get<std::string>())
                                                        : cloud_payloads::jsonText(path));
            }
        }
    }
    rule.conditions = conditions();
    rule.conditionsJson = conditionsJson();
    rule.actions = actions();
    rule.scheduleConfig = scheduleConfig();
    return rule;
}

QString CloudConditionTemplateAdapter::name() const {
    return textOr(payload(), "name", QString());
}

std::optional<QString> CloudConditionTemplateAdapter::description() const {
    return optionalText(payload(), "description");
}

QString CloudConditionTemplateAdapter::logic() const {
    return textOr(payload(), "logic", QStringLiteral("AND"));
}

// The answer is JSON text in every case, "[]" standing for no conditions. A text value is taken as
// already encoded and passed on as it is; encoding it again would wrap the array in a string.
QString CloudConditionTemplateAdapter::conditionsJson() const {
    const auto found = payload().find("conditionsJson");
    if (found == payload().end() || found->is_null()) {
        return QStringLiteral("[]");
    }
    return found->is_string() ? QString::fromStdString(found->get<std::string>())
                              : cloud_payloads::jsonText(*found);
}

Rule CloudConditionTemplateAdapter::toLocal(const QString &ownerId) const {
    Rule rule;
    rule.kind = RuleKind::conditionTemplate;
    rule.uuid = cloudId();
    rule.uid = ownerId;
    rule.name = name();
    rule.description = description();
    // The fallback is the reverse of toRule's: only the exact text "OR" gives any, and everything
    // else, a missing value included, gives all.
    rule.matchMode = logic() == QLatin1String("OR") ? RuleMatchMode::any : RuleMatchMode::all;
    rule.conditionsJson = conditionsJson();
    rule.createdAt = item().createdAt;
    return rule;
}

QString CloudActionTemplateAdapter::name() const {
    return textOr(payload(), "name", QString());
}

std::optional<QString> CloudActionTemplateAdapter::description() const {
    return optionalText(payload(), "description");
}

QList<ActionItem> CloudActionTemplateAdapter::actions() const {
    return objectsAt<ActionItem>(payload(), "actions", &cloud_payloads::actionFromObject);
}

// Without isCopy the uuid is the cloud id, so converting the same item twice gives the same uuid;
// each copy gets its own.
Rule CloudActionTemplateAdapter::toLocal(const QString &ownerId, bool isCopy) const {
    Rule rule;
    rule.kind = RuleKind::actionTemplate;
    rule.uuid = isCopy ? newUuid() : cloudId();
    rule.uid = ownerId;
    rule.name = isCopy ? cloudCopyName(name()) : name();
    rule.description = description();
    rule.actions = actions();
    rule.createdAt = item().createdAt;
    return rule;
}

QString CloudFileTypeGroupAdapter::name() const {
    return textOr(payload(), "name", QString());
}

// Non-text elements are dropped here, unlike in triggers(), so the result can be shorter than the
// array.
QStringList CloudFileTypeGroupAdapter::extensions() const {
    QStringList extensions;
    if (const Json *list = arrayAt(payload(), "extensions")) {
        for (const Json &extension : *list) {
            if (extension.is_string()) {
                extensions.append(QString::fromStdString(extension.get<std::string>()));
            }
        }
    }
    return extensions;
}

QString CloudCommonDirAdapter::path() const {
    return textOr(payload(), "path", QString());
}

Rule CloudWatchdogRuleAdapter::toLocal(const QString &ownerId) const {
    Rule rule;
    rule.kind = RuleKind::watchdog;
    rule.uuid = cloudId();
    rule.uid = ownerId;
    rule.watchdogLevel = WatchdogLevel::user;
    rule.target = textOr(payload(), "target", QString());
    rule.watchdogType = enumOr(payload(), "type", WatchdogType::dir);
    rule.watchdogNature = enumOr(payload(), "nature", WatchdogNature::blacklist);
    const auto enabled = payload().find("isEnabled");
    // Only an explicit false switches the rule off; a missing or non-boolean value leaves it on.
    // The type test comes before get, which raises on a value that is not a boolean.
    rule.isEnabled = enabled == payload().end() || !enabled->is_boolean() || enabled->get<bool>();
    rule.description = textOr(payload(), "description", QString());
    rule.createdAt = item().createdAt;
    rule.updatedAt = item().updatedAt;
    return rule;
}

} // namespace quillmarsh
