#pragma once

#include "data/models/rule.h"
#include "data/services/api/sync_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillmarsh {

// One listed cloud item; the drawers know items only by cloudId. The readers of the adapters
// give the payload's value, or the fallback of the data type when the key is absent or of
// another JSON type.
class CloudItem {
public:
    explicit CloudItem(SyncDataItem item) : item_(std::move(item)) {}
    const QString &cloudId() const { return item_.id; }
    const SyncDataItem &item() const { return item_; }

protected:
    const nlohmann::ordered_json &payload() const { return item_.payload; }

private:
    SyncDataItem item_;
};

// "rule_template": an automatic rule.
class RuleTemplateAdapter : public CloudItem {
public:
    using CloudItem::CloudItem;
    QString name() const;
    std::optional<QString> description() const;
    QList<ConditionItem> conditions() const;
    QList<ActionItem> actions() const;
    std::optional<QString> conditionsJson() const;
    std::optional<QString> sourceDirsMeta() const;
    std::optional<QString> scheduleConfig() const;
    std::optional<QStringList> triggers() const;
    std::optional<QString> triggerMode() const;
    QString matchMode() const;
    int64_t debounceSeconds() const;

    // A new, switched-off automatic rule; a copy gets a new uuid and " (副本)" after its name.
    Rule toRule(bool isCopy = false) const;
};

// "condition_template".
class CloudConditionTemplateAdapter : public CloudItem {
public:
    using CloudItem::CloudItem;
    QString name() const;
    std::optional<QString> description() const;
    QString logic() const;
    // The tree as stored: a string as it is, any other value as its JSON ("[]" when absent).
    QString conditionsJson() const;

    // Keeps the item id as uuid, so storing it replaces a local template with that uuid.
    Rule toLocal(const QString &ownerId) const;
};

// "action_template".
class CloudActionTemplateAdapter : public CloudItem {
public:
    using CloudItem::CloudItem;
    QString name() const;
    std::optional<QString> description() const;
    QList<ActionItem> actions() const;

    Rule toLocal(const QString &ownerId, bool isCopy = false) const;
};

// "file_type_group".
class CloudFileTypeGroupAdapter : public CloudItem {
public:
    using CloudItem::CloudItem;
    QString name() const;
    QStringList extensions() const;
};

// "common_dir".
class CloudCommonDirAdapter : public CloudItem {
public:
    using CloudItem::CloudItem;
    QString path() const;
};

// "watchdog_user_rule": its payload is read by the download itself.
class CloudWatchdogRuleAdapter : public CloudItem {
public:
    using CloudItem::CloudItem;
    // A new user-level protection rule of the owner with the item id as uuid.
    Rule toLocal(const QString &ownerId) const;
};

// The name a copy of a downloaded item takes, the same in both languages.
QString cloudCopyName(const QString &name);

} // namespace quillmarsh
