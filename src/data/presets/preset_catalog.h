#pragma once

#include "data/models/rule.h"
#include "platform/date_time.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The records every installation and every user starts with: the shared built-in protection
// rules, and per user the preset rules and the condition and action templates. Pure builders;
// the seeder decides what reaches the store.
namespace quillmarsh::preset_catalog {

enum class PresetLanguage { chinese, english };

// Chinese for a locale name beginning "zh" ("zh_CN", "zh-TW"), English for every other.
PresetLanguage languageForLocale(const QString &localeName);

// The key of a per-user preset followed by "_" and the user id.
QString userUuid(const QString &key, const QString &uid);

// Keys of the per-user presets, in seeding order.
const QStringList &presetRuleKeys();
const QStringList &conditionTemplateKeys();
const QStringList &actionTemplateKeys();

// The built-in protection rules: the 20 shared targets, then this platform's system folders.
// No owner, level system, blacklist, enabled, both times `now`.
QList<Rule> defaultWatchdogRules(PresetLanguage language, const DateTime &now);

// Where the preset rules look for files.
struct PresetFolders {
    QString desktop;
    QString downloads;
    // The chat applications' received-files folder; absent when there is none.
    std::optional<QString> chatFiles;
};

// The five preset rules of a user, all switched off and without a destination.
QList<Rule> presetRules(const QString &uid, PresetLanguage language, const PresetFolders &folders,
                        const DateTime &now);

// The eleven condition templates of a user, each a one-node condition tree.
QList<Rule> conditionTemplates(const QString &uid, PresetLanguage language, const DateTime &now);

// The seven action templates of a user.
QList<Rule> actionTemplates(const QString &uid, PresetLanguage language, const DateTime &now);

} // namespace quillmarsh::preset_catalog
