/*
 * Compares the records the catalog builds with those already in the store and writes only what the
 * comparison calls for. Built-in watchdog rules are matched by uuid across all owners and repaired
 * in place, a user's preset rules are added singly where their uuid is absent, and templates are
 * written as a whole set or not at all. The lookups for a user's records do not filter out
 * soft-deleted ones, so a deleted record still counts as stored. Locale and folders come from
 * functions called during each seed, so a change of either shows in the next one.
 */
#include "data/presets/preset_seeder.h"

#include "core/app_logger.h"
#include "core/error_text.h"
#include "data/services/store/store.h"
#include "platform/documents_folder.h"
#include "platform/folder_exists.h"
#include "platform/os_locale.h"
#include "platform/path_rules.h"
#include "platform/shell_folders.h"

#include <QHash>
#include <QSet>

namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("DatabaseService");

const DebugLine debugLine(kTag);

// Filters compare the kind column as a number, so the enum is turned into its ordinal first.
int64_t ordinal(RuleKind kind) { return ordinalOf(kind); }

QString uidText(const std::optional<QString> &uid) { return uid.value_or(QStringLiteral("null")); }

// The stored records of one owner whose uuid is one of the given ones, deleted or not.
QList<Rule> storedUserRecords(Store &store, const QString &uid, const QSet<QString> &uuids,
                              std::optional<RuleKind> kind = std::nullopt) {
    // Owner and kind are narrowed by the query, the uuids in memory. Without a kind, a record
    // under one of the uuids counts whatever its kind is.
    SqlFilter filter;
    filter.equals("uid", uid);
    if (kind) {
        filter.equals("kind", ordinal(*kind));
    }
    QList<Rule> found;
    for (Rule &rule : store.rules().select(filter)) {
        if (uuids.contains(rule.uuid)) {
            found.append(std::move(rule));
        }
    }
    return found;
}

// One transaction covers the whole list, so a failure part way leaves none of these records
// stored.
void putAll(Store &store, QList<Rule> &rules) {
    store.write([&] {
        const auto collection = store.rules();
        for (Rule &rule : rules) {
            collection.put(rule);
        }
    });
}

// Key "k" and user "7" give "k_7", so two users' copies of one preset never share a uuid.
QSet<QString> userUuids(const QStringList &keys, const QString &uid) {
    QSet<QString> uuids;
    for (const QString &key : keys) {
        uuids.insert(preset_catalog::userUuid(key, uid));
    }
    return uuids;
}

// Restores what makes a stored record the built-in rule; answers whether anything changed.
bool repairBuiltIn(Rule &stored, const Rule &builtIn) {
    // Level and owner are compared first, each with its own log line, since the old value is lost
    // once the repair below runs.
    bool changed = false;
    if (stored.watchdogLevel != builtIn.watchdogLevel) {
        debugLine(QStringLiteral("seedWatchdogRulesForUser: fixing level %1 from %2 to %3")
                      .arg(stored.uuid, enumText(stored.watchdogLevel), enumText(builtIn.watchdogLevel)));
        changed = true;
    }
    if (stored.uid != builtIn.uid) {
        debugLine(QStringLiteral("seedWatchdogRulesForUser: fixing uid %1 from %2 to %3")
                      .arg(stored.uuid, uidText(stored.uid), uidText(builtIn.uid)));
        changed = true;
    }
    // A rule under a built-in id is shared by every user, so it must guard what the built-in
    // rule guards, never a user's own target or a whitelist.
    changed = changed || stored.target != builtIn.target || stored.watchdogType != builtIn.watchdogType ||
              stored.watchdogNature != builtIn.watchdogNature;
    // One difference is enough to rewrite all five fields, which is why the comparison above may
    // stop at the first hit. Fields not listed here, such as isEnabled and isDeleted, stay as
    // stored, so a rule the user switched off is not switched on by a repair.
    if (changed) {
        stored.watchdogLevel = builtIn.watchdogLevel;
        stored.uid = builtIn.uid;
        stored.target = builtIn.target;
        stored.watchdogType = builtIn.watchdogType;
        stored.watchdogNature = builtIn.watchdogNature;
    }
    return changed;
}

} // namespace

std::optional<QString> detectChatFileFolder(const QString &documentsFolder) {
    // The order decides: when both folders exist, the first name wins and the second is not
    // queried.
    for (const char *name : {"WeChat Files", "Tencent Files"}) {
        const QString candidate = path_rules::join(documentsFolder, QString::fromLatin1(name));
        // The try sits inside the loop so that a failed query for the first name still lets the
        // second be checked.
        try {
            if (platform::folderExists(candidate)) {
                return candidate;
            }
        } catch (const std::exception &error) {
            const QString line = QStringLiteral("聊天文件夹检测失败，按不存在处理: ") + errorText(error);
            // instance() can be null; the warning then goes out as a debug line instead of being
            // lost.
            if (auto *log = AppLogger::instance()) {
                log->warn(kTag, line);
            } else {
                debugLine(line);
            }
        }
    }
    return std::nullopt;
}

PresetSeeder::LocaleName PresetSeeder::defaultLocaleName() { return &platform::osLocaleName; }

// Returns a function rather than the folders themselves, so they are looked up when preset rules
// are built and not when the seeder is constructed.
PresetSeeder::FolderLookup PresetSeeder::defaultFolders() {
    return [] {
        return preset_catalog::PresetFolders{platform::desktopFolder(), platform::downloadsFolder(),
                                             detectChatFileFolder(platform::documentsFolder())};
    };
}

// The store is held by reference and has to outlive the seeder.
PresetSeeder::PresetSeeder(Store &store, LocaleName localeName, FolderLookup folders)
    : store_(store), localeName_(std::move(localeName)), folders_(std::move(folders)) {}

preset_catalog::PresetLanguage PresetSeeder::language() const {
    return preset_catalog::languageForLocale(localeName_());
}

// Nothing in the body awaits, so the reads and the write run through in one go on the calling
// thread.
QCoro::Task<void> PresetSeeder::seedWatchdogRulesForUser() {
    const QList<Rule> builtIns = preset_catalog::defaultWatchdogRules(language(), DateTime::now());
    // first() needs a non-empty list; the catalog's fixed shared targets provide that.
    debugLine(QStringLiteral("seedWatchdogRulesForUser: defaults count=%1, first level=%2")
                  .arg(builtIns.size())
                  .arg(enumText(builtIns.first().watchdogLevel)));

    // Selected by kind alone, without an owner filter: a built-in rule that has gained an owner
    // must be found here, or it would be taken for missing and created a second time instead of
    // repaired. Should two rows share a uuid, the one read last is kept.
    QHash<QString, Rule> stored;
    for (Rule &rule : store_.rules().select(SqlFilter().equals("kind", ordinal(RuleKind::watchdog)))) {
        stored.insert(rule.uuid, std::move(rule));
    }
    debugLine(QStringLiteral("seedWatchdogRulesForUser: existing count=%1").arg(stored.size()));

    QList<Rule> toPut;
    QList<Rule> toUpdate;
    for (const Rule &builtIn : builtIns) {
        const auto found = stored.find(builtIn.uuid);
        if (found == stored.end()) {
            toPut.append(builtIn);
        } else if (repairBuiltIn(*found, builtIn)) {
            // repairBuiltIn has already changed the entry in the hash, so the copy appended here
            // carries the restored fields along with everything else that was stored.
            toUpdate.append(*found);
        }
    }
    debugLine(QStringLiteral("seedWatchdogRulesForUser: toPut=%1, toUpdate=%2").arg(toPut.size()).arg(toUpdate.size()));
    if (!toPut.isEmpty() || !toUpdate.isEmpty()) {
        // Joined into one list so that new and repaired rules are stored in the same transaction.
        QList<Rule> all = toPut + toUpdate;
        putAll(store_, all);
    }
    co_return;
}

// The user id is taken by value, so the coroutine owns its copy.
QCoro::Task<void> PresetSeeder::seedPresetRulesForUser(QString uid) {
    debugLine(QStringLiteral("========== 开始为UID=%1 创建预制规则 ==========").arg(uid));
    const QList<Rule> presets = preset_catalog::presetRules(uid, language(), folders_(), DateTime::now());
    for (const Rule &preset : presets) {
        debugLine(QStringLiteral("  预制规则: %1 (UUID: %2)").arg(preset.name, preset.uuid));
    }
    const QList<Rule> stored = storedUserRecords(store_, uid, userUuids(preset_catalog::presetRuleKeys(), uid));
    QSet<QString> storedUuids;
    for (const Rule &rule : stored) {
        storedUuids.insert(rule.uuid);
        debugLine(QStringLiteral("  已存在: %1 (isDeleted=%2, isEnabled=%3)")
                      .arg(rule.uuid, rule.isDeleted ? u"true" : u"false", rule.isEnabled ? u"true" : u"false"));
    }
    QList<Rule> toCreate;
    for (const Rule &preset : presets) {
        // Only the uuid is tested, not the state. With three of the five presets stored, one of
        // them soft-deleted, two are created and the deleted one stays deleted.
        if (!storedUuids.contains(preset.uuid)) {
            toCreate.append(preset);
            debugLine(QStringLiteral("  需要创建: %1").arg(preset.uuid));
        }
    }
    debugLine(QStringLiteral("预制规则总数: %1").arg(presets.size()));
    debugLine(QStringLiteral("数据库中已存在的预制规则数: %1").arg(stored.size()));
    debugLine(QStringLiteral("需要创建的预制规则数: %1").arg(toCreate.size()));
    // Returns before putAll, so a user who lacks nothing costs no write transaction.
    if (toCreate.isEmpty()) {
        debugLine(QStringLiteral("⚠️ 没有缺失的预制规则，跳过创建"));
        debugLine(QStringLiteral("可能原因:"));
        debugLine(QStringLiteral("  1. 预制规则已经存在且未被删除"));
        debugLine(QStringLiteral("  2. 预制规则被软删除（isDeleted=true），系统不会重新创建"));
        co_return;
    }
    putAll(store_, toCreate);
    debugLine(QStringLiteral("✅ 成功创建 %1 条预制规则").arg(toCreate.size()));
    debugLine(QStringLiteral("========== 预制规则创建完成 =========="));
}

// Shared by both template seeds. The builder is passed as a function so that no templates are
// built when the set is already complete.
void PresetSeeder::seedTemplates(const QString &uid, RuleKind kind, const QStringList &keys, const QString &what,
                                 const std::function<QList<Rule>()> &build) {
    QSet<QString> storedUuids;
    for (const Rule &rule : storedUserRecords(store_, uid, userUuids(keys, uid), kind)) {
        storedUuids.insert(rule.uuid);
    }
    // Both sides count distinct uuids as long as the keys hold no duplicates; a repeated key would
    // keep the sizes apart and cause a rewrite at every seed. With ten of eleven stored the sizes
    // differ, and all eleven are built and put again, not just the absent one.
    if (storedUuids.size() == keys.size()) {
        debugLine(QStringLiteral("用户 %1 已有 %2 个预设%3（含软删除），跳过初始化").arg(uid).arg(storedUuids.size()).arg(what));
        return;
    }
    debugLine(QStringLiteral("开始为用户 %1 初始化系统预设%2...").arg(uid, what));
    QList<Rule> templates = build();
    putAll(store_, templates);
    debugLine(QStringLiteral("✅ 成功为用户 %1 创建 %2 个系统预设%3").arg(uid).arg(templates.size()).arg(what));
    if (kind == RuleKind::actionTemplate) {
        for (const Rule &rule : templates) {
            debugLine(QStringLiteral("  + %1 (UUID: %2)").arg(rule.name, rule.uuid));
        }
    }
}

QCoro::Task<void> PresetSeeder::seedConditionTemplatesForUser(QString uid) {
    // Kind, keys and builder must belong together: if the builder made records of another kind or
    // under other keys, the check would not find them next time and the set would be written
    // again.
    seedTemplates(uid, RuleKind::conditionTemplate, preset_catalog::conditionTemplateKeys(),
                  QStringLiteral("条件模板"),
                  [&] { return preset_catalog::conditionTemplates(uid, language(), DateTime::now()); });
    co_return;
}

QCoro::Task<void> PresetSeeder::seedActionTemplatesForUser(QString uid) {
    seedTemplates(uid, RuleKind::actionTemplate, preset_catalog::actionTemplateKeys(), QStringLiteral("动作模板"),
                  [&] { return preset_catalog::actionTemplates(uid, language(), DateTime::now()); });
    co_return;
}

} // namespace quillmarsh
