/*
 * Turns constant tables into Rule records for a starting set: protection rules, disabled sorting
 * rules, and condition and action templates. Each builder walks its tables in order and passes the
 * entries to helpers that start from a new Rule and fill in fields. Texts are picked for one
 * language while building, so a record holds no other translation. Protection rules have the same
 * uuids for everyone, while the other records belong to a user and have the uid appended to their
 * key. Nothing is stored here, and the records keep the automatic id.
 */
#include "data/presets/preset_catalog.h"

#include <nlohmann/json.hpp>

#include <array>

namespace quillmarsh::preset_catalog {

namespace {

// Both pointers must be non-null UTF-8 literals. The struct does not own them, which lets the
// tables be plain constants and copies of a Text be cheap.
struct Text {
    const char *chinese;
    const char *english;

    // Any language value other than chinese yields the English text.
    QString in(PresetLanguage language) const {
        return QString::fromUtf8(language == PresetLanguage::chinese ? chinese : english);
    }
};

// The table entries are positional, so the order of these fields must match them. The uuid is
// converted as Latin-1 and must stay ASCII, while target goes through UTF-8.
struct WatchdogPreset {
    const char *uuid;
    const char *target;
    WatchdogType type;
    Text description;
};

// Kept with the same ids and targets on every platform, so that records synced between
// installations keep meaning the same rule.
const std::array<WatchdogPreset, 20> kSharedWatchdogRules{{
    {"watchdog-system-protection", "C:\\Windows", WatchdogType::dir,
     {"系统目录保护 - 禁止操作 Windows 目录", "System dir protection - Block Windows directory"}},
    {"watchdog-program-files", "C:\\Program Files", WatchdogType::dir,
     {"系统目录保护 - 禁止操作 Program Files 目录", "System dir protection - Block Program Files"}},
    {"watchdog-program-files-x86", "C:\\Program Files (x86)", WatchdogType::dir,
     {"系统目录保护 - 禁止操作 Program Files (x86) 目录", "System dir protection - Block Program Files (x86)"}},
    {"watchdog-recycle-bin", "C:\\$Recycle.Bin", WatchdogType::dir,
     {"系统目录保护 - 禁止操作回收站目录", "System dir protection - Block Recycle Bin"}},
    {"watchdog-system-volume", "C:\\System Volume Information", WatchdogType::dir,
     {"系统目录保护 - 禁止操作系统还原点目录", "System dir protection - Block System Restore"}},
    {"watchdog-office-temp", "~$*", WatchdogType::file,
     {"Office 临时文件保护 - 忽略编辑中的文件", "Office temp file protection - Ignore in-edit files"}},
    {"watchdog-tmp-files", "*.tmp", WatchdogType::file,
     {"全局忽略 - 临时文件（*.tmp）", "Global ignore - Temp files (*.tmp)"}},
    {"watchdog-crdownload", "*.crdownload", WatchdogType::file,
     {"全局忽略 - 浏览器下载临时文件（*.crdownload）", "Global ignore - Browser download temp (*.crdownload)"}},
    {"watchdog-part-files", "*.part", WatchdogType::file,
     {"全局忽略 - 下载分片文件（*.part）", "Global ignore - Download partial (*.part)"}},
    {"watchdog-users-default", "C:\\Users\\Default", WatchdogType::dir,
     {"系统目录保护 - 用户默认配置目录", "System dir protection - Default user profile"}},
    {"watchdog-users-public", "C:\\Users\\Public", WatchdogType::dir,
     {"系统目录保护 - 公共用户目录", "System dir protection - Public user directory"}},
    {"watchdog-users-all", "C:\\Users\\All Users", WatchdogType::dir,
     {"系统目录保护 - 所有用户共享数据目录", "System dir protection - All Users directory"}},
    {"watchdog-common-files", "C:\\Program Files\\Common Files", WatchdogType::dir,
     {"系统目录保护 - 公共组件目录", "System dir protection - Common Files directory"}},
    {"watchdog-common-files-x86", "C:\\Program Files (x86)\\Common Files", WatchdogType::dir,
     {"系统目录保护 - 公共组件目录 (x86)", "System dir protection - Common Files (x86)"}},
    {"watchdog-recovery", "C:\\Recovery", WatchdogType::dir,
     {"系统目录保护 - 恢复环境目录", "System dir protection - Recovery environment"}},
    {"watchdog-boot", "C:\\Boot", WatchdogType::dir,
     {"系统目录保护 - 启动引导目录", "System dir protection - Boot directory"}},
    {"watchdog-efi", "C:\\EFI", WatchdogType::dir,
     {"系统目录保护 - EFI 系统分区目录", "System dir protection - EFI system partition"}},
    {"watchdog-pagefile", "C:\\pagefile.sys", WatchdogType::file,
     {"系统文件保护 - 虚拟内存页面文件", "System file protection - Virtual memory page file"}},
    {"watchdog-hiberfil", "C:\\hiberfil.sys", WatchdogType::file,
     {"系统文件保护 - 休眠文件", "System file protection - Hibernation file"}},
    {"watchdog-swapfile", "C:\\swapfile.sys", WatchdogType::file,
     {"系统文件保护 - 交换文件", "System file protection - Swap file"}},
}};

// The Linux system folders, each a rule "watchdog-linux-<name>".
const std::array<const char *, 14> kLinuxSystemFolders{"bin", "boot", "dev",  "etc", "lib", "lib64", "opt",
                                                       "proc", "run", "sbin", "srv", "sys", "usr",   "var"};

// Shared by the fixed table and the Linux folders, so that both kinds get the same level, nature
// and timestamps. No uid is set: these rules belong to no user, and their uuid is used without a
// suffix.
Rule watchdogRule(const QString &uuid, const QString &target, WatchdogType type, const QString &description,
                  const DateTime &now) {
    Rule rule;
    rule.uuid = uuid;
    rule.name = QString();
    rule.kind = RuleKind::watchdog;
    // A new Rule defaults to the user level, so leaving this out would make the rule look like one
    // a user created.
    rule.watchdogLevel = WatchdogLevel::system;
    rule.watchdogNature = WatchdogNature::blacklist;
    rule.isEnabled = true;
    rule.target = target;
    rule.watchdogType = type;
    rule.description = description;
    rule.createdAt = now;
    rule.updatedAt = now;
    return rule;
}

// Derives the uuid, target and description from the bare folder name. For "usr" the uuid is
// "watchdog-linux-usr" and the target is "/usr", so changing a name in the folder list also
// changes the identity of its rule.
Rule linuxFolderRule(const char *folder, PresetLanguage language, const DateTime &now) {
    const QString name = QString::fromLatin1(folder);
    const QString target = QStringLiteral("/") + name;
    const QString description = language == PresetLanguage::chinese
                                    ? QStringLiteral("系统目录保护 - 禁止操作 %1 目录").arg(target)
                                    : QStringLiteral("System dir protection - Block %1 directory").arg(target);
    return watchdogRule(QStringLiteral("watchdog-linux-") + name, target, WatchdogType::dir, description, now);
}

// ---- preset rules ----

const Text kOfficeDocsLabel{"办公文档", "Office Documents"};
// Comma-separated, without dots or spaces, and copied unchanged into the condition value. It
// stands above the preset table because the table's initializers use it.
const char *const kOfficeExtensions = "pdf,doc,docx,xls,xlsx,ppt,pptx,wps,et,dps";

// Names the place a preset watches without giving a path, since the paths come from the caller's
// PresetFolders. With none, the rule is built without a source folder.
enum class PresetSource { desktop, downloads, none, chatFiles };

// One sorting rule with exactly one extension condition and one action. The key is the stable part
// of the stored uuid, so renaming it would produce a different record for the same user.
struct RulePreset {
    const char *key;
    PresetSource source;
    // Read only when the source resolves to a folder; it ends up in the folder's settings and not
    // in a field of the rule.
    bool includeSubfolders;
    Text name;
    Text description;
    const char *extensions;
    Text label;
    ActionType action;
    // JSON text for the action's parameters, or null for none. Placeholders such as {Year} are
    // passed on unexpanded.
    const char *params;
};

// The position in this table is the rule's priority, and the key list follows the same order.
// Inserting an entry in the middle therefore shifts the priority of those after it.
const std::array<RulePreset, 5> kRulePresets{{
    {"preset-desktop-docs", PresetSource::desktop, false, {"桌面文档归档", "Desktop Docs Archive"},
     {"自动将桌面上的办公文档移到归档文件夹，桌面不再堆满报告和表格",
      "Auto-move office documents from desktop to archive folder, keeping desktop clean"},
     kOfficeExtensions, kOfficeDocsLabel, ActionType::moveFile, nullptr},
    {"preset-downloads-docs", PresetSource::downloads, false, {"下载文档归档", "Downloads Docs Archive"},
     {"自动将下载文件夹里的办公文档移到归档文件夹，合同、报告不再淹没在下载堆里",
      "Auto-move office documents from downloads to archive folder"},
     kOfficeExtensions, kOfficeDocsLabel, ActionType::moveFile, nullptr},
    {"preset-images-by-date", PresetSource::none, false, {"图片按日期归类", "Images by Date"},
     {"按拍摄/下载日期自动整理图片到年/月文件夹",
      "Auto-organize images by capture/download date into year/month folders"},
     "jpg,png,gif,bmp,webp,heic", {"图片文件", "Image Files"}, ActionType::moveFile,
     R"({"subPath":"{Year}/{Month}"})"},
    {"preset-im-backup", PresetSource::chatFiles, true, {"IM文件自动备份", "IM File Backup"},
     {"自动备份微信/QQ接收的文件，防止过期丢失", "Auto-backup files received via WeChat/QQ to prevent expiration loss"},
     kOfficeExtensions, kOfficeDocsLabel, ActionType::copyFile, nullptr},
    {"preset-design-source", PresetSource::none, false, {"设计源文件归档", "Design Source Archive"},
     {"自动将设计源文件（PSD/AI等）移到项目目录，素材不再散落各处",
      "Auto-move design source files (PSD/AI etc.) to project folder"},
     "psd,ai,sketch", {"设计源文件", "Design Source Files"}, ActionType::moveFile, nullptr},
}};

std::optional<QString> sourceFolder(PresetSource source, const PresetFolders &folders) {
    switch (source) {
    case PresetSource::desktop:
        return folders.desktop;
    case PresetSource::downloads:
        return folders.downloads;
    case PresetSource::chatFiles:
        return folders.chatFiles;
    // Leaves the switch without a default label, so that a compiler can warn when a new source is
    // not handled; control then reaches the empty result below.
    case PresetSource::none:
        break;
    }
    return std::nullopt;
}

// Gives a compact array with one object, such as
// [{"path":"/home/u/Desktop","includeSubfolders":false}]. The explicit array call keeps the outer
// brackets even for a single entry, and ordered_json keeps "path" first.
QString sourceDirsMetaText(const QString &folder, bool includeSubfolders) {
    nlohmann::ordered_json entry;
    entry["path"] = folder.toStdString();
    entry["includeSubfolders"] = includeSubfolders;
    return QString::fromStdString(nlohmann::ordered_json::array({entry}).dump());
}

// Combines one table entry with the user, language and folders. The condition goes into the typed
// list, while conditionsJson stays unset, the reverse of what conditionTemplates does.
Rule presetRule(const RulePreset &preset, int64_t priority, const QString &uid, PresetLanguage language,
                const PresetFolders &folders, const DateTime &now) {
    Rule rule;
    rule.uuid = userUuid(QString::fromLatin1(preset.key), uid);
    rule.kind = RuleKind::autoSort;
    rule.uid = uid;
    rule.name = preset.name.in(language);
    rule.description = preset.description.in(language);
    // Overrides the default of a new Rule, which is enabled. The action built below has no
    // destination chosen yet, and some presets have no source folder either.
    rule.isEnabled = false;
    rule.matchMode = RuleMatchMode::all;
    rule.triggers = {RuleTriggerType::onCreated, RuleTriggerType::onModified};
    rule.isSystemRule = false;
    rule.notifyOnError = true;
    rule.debounceSeconds = 3;
    rule.priority = priority;
    rule.createdAt = now;
    rule.updatedAt = now;
    // Both fields are set from the same folder, so the list and its settings agree on the path.
    // Without a folder both keep their defaults: an empty list and no settings text.
    if (const auto folder = sourceFolder(preset.source, folders)) {
        rule.sourceDirs = {*folder};
        rule.sourceDirsMeta = sourceDirsMetaText(*folder, preset.includeSubfolders);
    }
    ConditionItem condition;
    condition.type = ConditionType::extensionFilter;
    condition.operator_ = ConditionOperator::equals;
    condition.value = QString::fromLatin1(preset.extensions);
    condition.label = preset.label.in(language);
    rule.conditions = {condition};
    ActionItem action;
    action.type = preset.action;
    action.conflictStrategy = ConflictResolution::rename;
    // Sets the optional to a null string instead of leaving it unset. Action templates differ
    // here: optionalText leaves their missing destinations unset.
    action.destination = QString();
    // The check is needed because building a string from the null pointer would give a set but
    // empty parameter text instead of an absent one.
    if (preset.params) {
        action.params = QString::fromLatin1(preset.params);
    }
    rule.actions = {action};
    return rule;
}

// ---- condition templates ----

enum class NodeKind { ext, size, mtime };

// One condition node, with its number kept as text. The unit may be null only for a node that is
// not a size, because conditionTreeText appends a size's unit to its value without a null check.
struct ConditionPreset {
    const char *key;
    Text name;
    Text description;
    NodeKind node;
    const char *op;
    const char *value;
    const char *unit;
};

// "Recently Modified" selects files changed after midnight 7 days ago and "Long Untouched" those
// last changed before midnight 90 days ago.
const std::array<ConditionPreset, 11> kConditionPresets{{
    {"template-cond-images", {"所有图片", "All Images"},
     {"整理照片、截图、设计素材", "Organize photos, screenshots, design assets"}, NodeKind::ext, "contains",
     "jpg,jpeg,png,gif,webp,bmp,ico,svg,tiff,heic", nullptr},
    {"template-cond-docs", {"办公文档", "Office Documents"},
     {"整理工作文档、报告、表格", "Organize work documents, reports, spreadsheets"}, NodeKind::ext, "contains",
     "pdf,doc,docx,xls,xlsx,ppt,pptx,wps,et,dps,txt,md,csv", nullptr},
    {"template-cond-videos", {"视频文件", "Video Files"},
     {"整理录屏、电影、教程视频", "Organize screen recordings, movies, tutorial videos"}, NodeKind::ext, "contains",
     "mp4,avi,mkv,mov,wmv,flv,webm,rmvb,3gp,m4v", nullptr},
    {"template-cond-audios", {"音频文件", "Audio Files"},
     {"整理音乐、播客、会议录音", "Organize music, podcasts, meeting recordings"}, NodeKind::ext, "contains",
     "mp3,wav,flac,aac,ogg,wma,m4a,ape,alac", nullptr},
    {"template-cond-archives", {"压缩包", "Archives"}, {"整理安装包、备份文件", "Organize installers, backup files"},
     NodeKind::ext, "contains", "zip,rar,7z,tar.gz,gz,bz2,tar,xz,cab,iso", nullptr},
    {"template-cond-design", {"设计源文件", "Design Source Files"},
     {"设计师归档项目源文件", "Archive design project source files"}, NodeKind::ext, "contains",
     "psd,ai,sketch,fig,xd,afdesign,afphoto,indd,ae", nullptr},
    {"template-cond-large-files", {"大文件", "Large Files"},
     {"清理占用磁盘空间的大文件", "Clean up large files consuming disk space"}, NodeKind::size, "greaterThan", "10",
     "MB"},
    {"template-cond-huge-files", {"超大文件", "Extra Large Files"},
     {"特别关注的大型文件（如视频、安装包）", "Very large files (videos, installers, etc.)"}, NodeKind::size,
     "greaterThan", "100", "MB"},
    {"template-cond-small-files", {"小文件", "Small Files"},
     {"清理零散的小文件", "Clean up scattered small files"}, NodeKind::size, "lessThan", "100", "KB"},
    {"template-cond-recent", {"最近修改", "Recently Modified"},
     {"处理近期活跃的文件", "Process recently active files"}, NodeKind::mtime, "after", "7", "days"},
    {"template-cond-old", {"长期未动", "Long Untouched"},
     {"清理陈旧文件，释放空间", "Clean up old files to free space"}, NodeKind::mtime, "before", "90", "days"},
}};

// Depends on the kind of node and not on the preset, so all extension templates share one label.
// The extension case leaves the switch and takes the final return.
Text nodeLabel(NodeKind node) {
    switch (node) {
    case NodeKind::size:
        return {"文件大小", "File Size"};
    case NodeKind::mtime:
        return {"修改时间", "Modification Time"};
    case NodeKind::ext:
        break;
    }
    return {"扩展名", "Extension"};
}

// These strings become the "type" of the stored node, so they are part of the data format and are
// not translated, unlike the label.
const char *nodeType(NodeKind node) {
    switch (node) {
    case NodeKind::size:
        return "size";
    case NodeKind::mtime:
        return "mtime";
    case NodeKind::ext:
        break;
    }
    return "ext";
}

// The compact one-node tree; a size carries its unit inside "value" as the evaluator reads it.
QString conditionTreeText(const ConditionPreset &preset, PresetLanguage language) {
    // In English, "template-cond-large-files" becomes [{"type":"size","label":"File
    // Size","op":"greaterThan","value":"10MB","unit":"MB","isGroup":false,"exclude":false}]. Keys
    // are written in the order they are assigned.
    nlohmann::ordered_json node;
    node["type"] = nodeType(preset.node);
    node["label"] = nodeLabel(preset.node).in(language).toStdString();
    node["op"] = preset.op;
    // The std::string comes first because two char pointers cannot be added. A time node keeps the
    // bare number: "7" as the value, with "days" only in "unit".
    node["value"] = preset.node == NodeKind::size ? std::string(preset.value) + preset.unit : preset.value;
    // Extension nodes have no unit, so the key is left out instead of being written as null.
    if (preset.unit) {
        node["unit"] = preset.unit;
    }
    node["isGroup"] = false;
    node["exclude"] = false;
    return QString::fromStdString(nlohmann::ordered_json::array({node}).dump());
}

// ---- action templates ----

struct ActionStep {
    ActionType type;
    // Null marks a text the step does not use; the template's action then has that field unset.
    const char *destination = nullptr;
    const char *renameTemplate = nullptr;
};

// The array always holds two steps, and an entry that lists one leaves the second
// value-initialized with nothing to mark it as unused. An entry with two steps must therefore set
// stepCount to 2, since the default of 1 would drop its second step.
struct ActionPreset {
    const char *key;
    Text name;
    Text description;
    std::array<ActionStep, 2> steps;
    int stepCount = 1;
};

// Steps are copied in the order written, and that order matters: the date folder is created before
// the move into it, and an archive is extracted before it is deleted.
const std::array<ActionPreset, 7> kActionPresets{{
    {"template-act-move", {"移动到...", "Move to..."},
     {"将文件移动到指定目录", "Move files to a specified directory"}, {{ActionType::moveFile}}},
    {"template-act-copy", {"复制到...", "Copy to..."},
     {"将文件副本保存到指定目录", "Save file copies to a specified directory"}, {{ActionType::copyFile}}},
    {"template-act-move-date", {"移动到日期文件夹", "Move to Date Folder"},
     {"按年月组织文件到对应目录", "Organize files into year/month folders"},
     {{{ActionType::createDir, "{Year}/{Month}"}, {ActionType::moveFile, "{Year}/{Month}"}}},
     2},
    {"template-act-unzip-clean", {"解压后清理", "Extract & Clean"},
     {"智能解压压缩包并删除原文件", "Smart extract archives and delete originals"},
     {{{ActionType::unzip}, {ActionType::deleteFile}}},
     2},
    {"template-act-rename", {"智能重命名", "Smart Rename"},
     {"按照 {Date}_{FileName} 格式自动更名", "Auto-rename using {Date}_{FileName} format"},
     {{ActionType::renameFile, nullptr, "{Date}_{FileName}"}}},
    {"template-act-delete", {"删除文件", "Delete Files"}, {"将文件移入回收站", "Move files to recycle bin"},
     {{ActionType::deleteFile}}},
    {"template-act-compress", {"压缩归档", "Compress & Archive"}, {"打包为 Zip 格式", "Package as Zip format"},
     {{ActionType::compress}}},
}};

// Keeps an absent text distinct from an empty one.
std::optional<QString> optionalText(const char *text) {
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

// Fills the fields that condition and action templates have in common; the caller then adds the
// condition tree or the actions. Fields not set here keep the defaults of a new Rule.
Rule templateRule(const char *key, RuleKind kind, const QString &uid, const Text &name, const Text &description,
                  PresetLanguage language, const DateTime &now) {
    Rule rule;
    rule.uuid = userUuid(QString::fromLatin1(key), uid);
    rule.kind = kind;
    rule.uid = uid;
    rule.name = name.in(language);
    rule.description = description.in(language);
    rule.createdAt = now;
    return rule;
}

// Works for any table whose entries have a key member. The keys come out bare, in table order, and
// need userUuid to become the uuid of a user's record.
template <typename Presets> QStringList keysOf(const Presets &presets) {
    QStringList keys;
    for (const auto &preset : presets) {
        keys.append(QString::fromLatin1(preset.key));
    }
    return keys;
}

} // namespace

// A prefix test, so "zh", "zh_CN" and "zh-TW" all choose Chinese. It is case-sensitive, and other
// names, including an empty one, choose English.
PresetLanguage languageForLocale(const QString &localeName) {
    return localeName.startsWith(QStringLiteral("zh")) ? PresetLanguage::chinese : PresetLanguage::english;
}

// The key "preset-im-backup" and the uid "u1" give "preset-im-backup_u1". The result is the same
// on each call, so a user's copy of a preset can be recognised by its uuid.
QString userUuid(const QString &key, const QString &uid) { return key + u'_' + uid; }

// The list is built on the first call and then reused, so callers get a reference to one shared
// object and not a copy.
const QStringList &presetRuleKeys() {
    static const QStringList keys = keysOf(kRulePresets);
    return keys;
}

const QStringList &conditionTemplateKeys() {
    static const QStringList keys = keysOf(kConditionPresets);
    return keys;
}

const QStringList &actionTemplateKeys() {
    static const QStringList keys = keysOf(kActionPresets);
    return keys;
}

// Does not look at the running platform: the result is the 20 shared rules followed by the 14
// Linux folders, 34 in all.
QList<Rule> defaultWatchdogRules(PresetLanguage language, const DateTime &now) {
    QList<Rule> rules;
    for (const WatchdogPreset &preset : kSharedWatchdogRules) {
        rules.append(watchdogRule(QString::fromLatin1(preset.uuid), QString::fromUtf8(preset.target), preset.type,
                                  preset.description.in(language), now));
    }
    for (const char *folder : kLinuxSystemFolders) {
        rules.append(linuxFolderRule(folder, language, now));
    }
    return rules;
}

QList<Rule> presetRules(const QString &uid, PresetLanguage language, const PresetFolders &folders,
                        const DateTime &now) {
    QList<Rule> rules;
    int64_t priority = 0;
    for (const RulePreset &preset : kRulePresets) {
        // Priorities run from 0 for "preset-desktop-docs" to 4 for "preset-design-source".
        rules.append(presetRule(preset, priority++, uid, language, folders, now));
    }
    return rules;
}

QList<Rule> conditionTemplates(const QString &uid, PresetLanguage language, const DateTime &now) {
    QList<Rule> rules;
    for (const ConditionPreset &preset : kConditionPresets) {
        Rule rule = templateRule(preset.key, RuleKind::conditionTemplate, uid, preset.name, preset.description,
                                 language, now);
        rule.matchMode = RuleMatchMode::all;
        // The condition is held only as JSON text here; the typed conditions list stays empty.
        rule.conditionsJson = conditionTreeText(preset, language);
        rules.append(rule);
    }
    return rules;
}

QList<Rule> actionTemplates(const QString &uid, PresetLanguage language, const DateTime &now) {
    QList<Rule> rules;
    for (const ActionPreset &preset : kActionPresets) {
        Rule rule = templateRule(preset.key, RuleKind::actionTemplate, uid, preset.name, preset.description,
                                 language, now);
        // Stops at stepCount instead of the array size, so a template with one step does not gain
        // a second action from the unused slot.
        for (int i = 0; i < preset.stepCount; ++i) {
            const ActionStep &step = preset.steps[i];
            ActionItem action;
            action.type = step.type;
            action.conflictStrategy = ConflictResolution::rename;
            action.destination = optionalText(step.destination);
            action.renameTemplate = optionalText(step.renameTemplate);
            rule.actions.append(action);
        }
        rules.append(rule);
    }
    return rules;
}

} // namespace quillmarsh::preset_catalog
