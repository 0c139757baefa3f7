#pragma once

#include "data/models/action_item.h"
#include "data/models/condition_item.h"
#include "data/models/enums/stored_enums.h"
#include "data/models/record_identity.h"
#include "platform/date_time.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace quillmarsh {

// The one stored record behind automatic rules, condition and action templates, protection rules,
// file type groups and common folders; `kind` tells them apart.
struct Rule {
    int64_t id = kAutoAssignId;
    QString uuid;
    std::optional<QString> uid;
    QString name;
    std::optional<QString> description;
    RuleKind kind = RuleKind::autoSort;
    bool isEnabled = true;
    bool isDeleted = false;
    DateTime createdAt = DateTime::now();
    DateTime updatedAt = DateTime::now();
    bool isSystemRule = false;
    RuleMatchMode matchMode = RuleMatchMode::all;
    QList<RuleTriggerType> triggers;
    QStringList sourceDirs;
    // JSON texts below are owned by their readers and kept opaque here.
    std::optional<QString> sourceDirsMeta;
    QList<ConditionItem> conditions;
    std::optional<QString> conditionsJson;
    std::optional<QString> conditionsFormatVersion;
    QList<ActionItem> actions;
    int64_t priority = 0;
    bool notifyOnError = true;
    bool notifyOnSuccess = false;
    bool playSoundOnSuccess = false;
    int64_t debounceSeconds = 3;
    QString triggerMode = QStringLiteral("event");
    std::optional<QString> scheduleConfig;
    std::optional<DateTime> lastScheduledAt;
    std::optional<QString> target;
    WatchdogType watchdogType = WatchdogType::dir;
    WatchdogNature watchdogNature = WatchdogNature::blacklist;
    WatchdogLevel watchdogLevel = WatchdogLevel::user;
    QStringList extensions;

    // What a stored record yields for every field it lacks; the decoder starts here and sets the
    // columns that are present (and `id`). Differs from a new rule: flags false, integers smallest,
    // texts empty, times the epoch, protection level builtin.
    static Rule readBackDefaults();

    friend bool operator==(const Rule &, const Rule &) = default;
};

} // namespace quillmarsh
