/*
 * Converts between a stored rule and the plain values the wizard edits, in both directions.
 * Reading prefers the JSON texts for folders and conditions and falls back to the plain lists when
 * those texts are empty; writing fills both forms from the same values so that they agree.
 * Conditions are therefore kept twice, as a tree with its groups and as a flat list of leaves. The
 * completeness check maps each action the same way a save does, so it judges what would be stored.
 * All functions work on their arguments alone and keep no state between calls.
 */
#include "presentation/rule_wizard/rule_wizard_content.h"

#include "core/app_logger.h"
#include "presentation/action_editor/action_item_mapper.h"
#include "presentation/condition_editor/condition_tree_editing.h"
#include "presentation/condition_editor/condition_value_inputs.h"
#include "presentation/action_editor/rule_action_catalog.h"
#include "presentation/rule_wizard/schedule_editing.h"
#include "presentation/editor_parts/variant_json.h"
#include "presentation/view_models/rule_completeness.h"
#include "services/conditions/condition_tree.h"

#include <QUuid>

#include <nlohmann/json.hpp>

namespace quillmarsh::rule_wizard_content {

namespace {

// Ties a condition type of the flat list to the type word a tree node carries, and to the label
// shown when the condition has none of its own.
struct ConditionWord {
    ConditionType type;
    const char *word;
    const char *fixedLabel;
};

// The first row doubles as the fallback of conditionWordOf, so its place matters. The labels are
// UTF-8 and have to be read with fromUtf8; the words are plain ASCII.
const ConditionWord kConditionWords[] = {
    {ConditionType::fileNameMatch, "name", "文件名"},
    {ConditionType::extensionFilter, "ext", "文件类型"},
    {ConditionType::fileSizeCheck, "size", "文件大小"},
    {ConditionType::creationTimeCheck, "ctime", "创建时间"},
    {ConditionType::modifiedTimeCheck, "mtime", "修改时间"},
    {ConditionType::fileAttributesCheck, "fileAttributes", "文件属性"},
    {ConditionType::contentKeywordMatch, "contentKeyword", "内容关键字"},
    {ConditionType::pathExclude, "pathExclude", "排除路径"},
};

const ConditionWord &conditionWordOf(ConditionType type) {
    for (const ConditionWord &entry : kConditionWords) {
        if (entry.type == type) {
            return entry;
        }
    }
    // A type without a row is shown as a file name condition, which keeps the returned reference
    // valid for every input.
    return kConditionWords[0];
}

// The label key of a loaded node that has none.
QString defaultLabel(const QVariantMap &node) {
    // A missing type reads as an empty string here. Groups take the general key below whatever
    // their type says.
    const QString typeKey = condition_value_inputs::typeLabelKey(node.value(QStringLiteral("type")).toString());
    if (condition_tree_editing::isGroup(node) || typeKey.isEmpty()) {
        return QStringLiteral("condition");
    }
    return typeKey;
}

// An empty settings text means only the paths are known, so each gets subfolders switched on. Once
// there is a settings text, sourceDirs is no longer consulted, not even when the text can't be
// read.
QVariantList foldersOf(const Rule &rule) {
    const QString meta = rule.sourceDirsMeta.value_or(QString());
    QVariantList folders;
    if (meta.isEmpty()) {
        for (const QString &path : rule.sourceDirs) {
            folders.append(QVariantMap{{QStringLiteral("path"), path}, {QStringLiteral("includeSubfolders"), true}});
        }
        return folders;
    }
    const std::optional<QVariantList> list = jsonListOf(meta);
    // The list is tested first, so an unparsed text is never dereferenced. One entry that is not
    // an object rejects the whole list, while "[]" passes and gives no folders without a log line.
    const bool allObjects = list && std::all_of(list->cbegin(), list->cend(),
                                                [](const QVariant &v) { return v.typeId() == QMetaType::QVariantMap; });
    if (!allObjects) {
        AppLogger::debug("RuleWizard", QStringLiteral("解析 sourceDirsMeta 失败: ") + meta);
        return {};
    }
    return *list;
}

// Turns the stored mode into the one the wizard selects. A stored "schedule" is resolved through
// the map: {"type": "calendar"} gives "calendar", and a map without a type gives "interval". A
// save writes the selected mode itself, so such a rule comes back with "interval" or "calendar" in
// place of "schedule".
QString modeOf(const Rule &rule, const QVariantMap &schedule) {
    if (rule.triggerMode.isEmpty()) {
        return QStringLiteral("event");
    }
    if (rule.triggerMode == QStringLiteral("schedule")) {
        return schedule.value(QStringLiteral("type"), QStringLiteral("interval")).toString();
    }
    return rule.triggerMode;
}

QString triggerWord(RuleTriggerType trigger) {
    switch (trigger) {
    case RuleTriggerType::onCreated: return QStringLiteral("Create");
    case RuleTriggerType::onModified: return QStringLiteral("Modify");
    case RuleTriggerType::onDeleted: return QStringLiteral("Delete");
    case RuleTriggerType::scheduled: return QStringLiteral("Scheduled");
    // Several trigger types may end up as this one word, which is one reason fromRule drops
    // repeats.
    default: return QStringLiteral("Manual");
    }
}

// The reverse of triggerWord: the four listed words map back to their own type, and any other
// word, "Manual" included, becomes the manual trigger.
RuleTriggerType triggerOf(const QString &word) {
    static const QHash<QString, RuleTriggerType> triggers{
        {QStringLiteral("Create"), RuleTriggerType::onCreated},
        {QStringLiteral("Modify"), RuleTriggerType::onModified},
        {QStringLiteral("Delete"), RuleTriggerType::onDeleted},
        {QStringLiteral("Scheduled"), RuleTriggerType::scheduled},
    };
    return triggers.value(word, RuleTriggerType::manual);
}

// Fills in labels on the top level only; nodes inside a group stay as they were stored. A label
// that is present but empty counts as present and is kept.
QVariantList labelledTree(const QVariantList &list) {
    QVariantList tree;
    for (const QVariant &value : list) {
        QVariantMap node = value.toMap();
        if (!node.contains(QStringLiteral("label"))) {
            node[QStringLiteral("label")] = defaultLabel(node);
        }
        tree.append(node);
    }
    return tree;
}

// Rebuilds a tree from the flat list. That list carries no grouping, so every condition becomes a
// top-level leaf that is not excluded.
QVariantList treeFromConditions(const QList<ConditionItem> &conditions) {
    QVariantList tree;
    for (const ConditionItem &condition : conditions) {
        const ConditionWord &word = conditionWordOf(condition.type);
        tree.append(QVariantMap{
            {QStringLiteral("label"), condition.label.value_or(QString::fromUtf8(word.fixedLabel))},
            {QStringLiteral("op"), enumName(condition.operator_)},
            {QStringLiteral("value"), condition.value.value_or(QString())},
            {QStringLiteral("exclude"), false},
            {QStringLiteral("type"), QString::fromLatin1(word.word)},
            {QStringLiteral("isGroup"), false},
        });
    }
    return tree;
}

QVariantList treeOf(const Rule &rule) {
    const QString text = rule.conditionsJson.value_or(QString());
    // The empty list text is passed over, as is a text that doesn't parse, so that a rule holding
    // only plain conditions still shows them.
    if (!text.isEmpty() && text != QStringLiteral("[]")) {
        if (const std::optional<QVariantList> list = jsonListOf(text)) {
            return labelledTree(*list);
        }
    }
    return treeFromConditions(rule.conditions);
}

QVariantList entriesOf(const Rule &rule) {
    QVariantList entries;
    for (const ActionItem &action : rule.actions) {
        // Ids are made anew on each load. They tell entries apart within the wizard and can't be
        // used to find an action again after reopening the rule.
        entries.append(QVariantMap{
            {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {QStringLiteral("type"), enumName(action.type)},
            {QStringLiteral("label"), actionLabel(action.type)},
            {QStringLiteral("icon"), rule_action_catalog::actionIcon(enumName(action.type))},
            {QStringLiteral("params"), ActionItemMapper::buildUiParams(action)},
        });
    }
    return entries;
}

QList<ActionItem> actionsOf(const QVariantList &entries) {
    QList<ActionItem> actions;
    for (const QVariant &entry : entries) {
        actions.append(ActionItemMapper::buildActionItemFromUi(entry.toMap()));
    }
    return actions;
}

// Writes just the two known keys of each folder; others in the entry are dropped. A missing switch
// is stored as true, matching the default that foldersOf uses.
QString folderSettingsJson(const QVariantList &folders) {
    QVariantList meta;
    for (const QVariant &value : folders) {
        const QVariantMap entry = value.toMap();
        meta.append(QVariantMap{{QStringLiteral("path"), entry.value(QStringLiteral("path")).toString()},
                                {QStringLiteral("includeSubfolders"),
                                 entry.value(QStringLiteral("includeSubfolders"), true).toBool()}});
    }
    return compactJson(meta);
}

// Keeps the order and the count of the entries, repeats included, so the paths line up one to one
// with those in folderSettingsJson.
QStringList folderPaths(const QVariantList &folders) {
    QStringList paths;
    for (const QVariant &entry : folders) {
        paths.append(entry.toMap().value(QStringLiteral("path")).toString());
    }
    return paths;
}

void writeConditions(Rule &record, const RuleWizardContent &content) {
    // Both stored forms are made from this pruned tree, so a group without conditions reaches
    // neither of them.
    const QVariantList tree = condition_tree_editing::withoutEmptyGroups(content.conditionTree);
    // Any logic word other than exactly "AND" is stored as match any.
    record.matchMode = content.matchLogic == QStringLiteral("AND") ? RuleMatchMode::all : RuleMatchMode::any;
    record.conditionsJson = compactJson(tree);
    record.conditionsFormatVersion = QStringLiteral("1");
    record.conditions = flattenConditionItems(tree);
}

// A missing key gives an invalid variant, whose text is empty, so absent and blank parameters are
// treated alike.
bool hasText(const QVariantMap &params, const char *key) {
    return !params.value(QLatin1String(key)).toString().isEmpty();
}

// The parts an action needs beyond those the rule view model judges; item is the entry mapped.
bool hasWizardParts(const QVariantMap &entry, const ActionItem &item) {
    // Lower case makes the comparison independent of how the type word is capitalised in the
    // entry.
    const QString type = entry.value(QStringLiteral("type")).toString().toLower();
    const QVariantMap params = entry.value(QStringLiteral("params")).toMap();
    if (type == QStringLiteral("createdir")) {
        // No folder when the step refuses the name under the base.
        return hasText(params, "basePath") && item.destination.has_value();
    }
    // Only the custom target mode needs a folder of its own; with other modes the empty target is
    // no obstacle.
    if (type == QStringLiteral("unzip") && params.value(QStringLiteral("targetMode")) == QStringLiteral("custom")) {
        return hasText(params, "target");
    }
    return true;
}

} // namespace

RuleWizardContent fromRule(const Rule &rule) {
    RuleWizardContent content;
    content.ruleName = rule.name;
    content.ruleDescription = rule.description.value_or(QString());
    content.sourceFolders = foldersOf(rule);
    content.debounceValue = static_cast<double>(rule.debounceSeconds);
    const QString schedule = rule.scheduleConfig.value_or(QString());
    content.scheduleMap = schedule.isEmpty() ? QVariantMap() : jsonObjectOf(schedule).value_or(QVariantMap());
    // Has to follow the line that fills scheduleMap, because the mode of a "schedule" rule is read
    // from that map.
    content.selectedTriggerMode = modeOf(rule, content.scheduleMap);
    // New content starts with Create and Modify. Without clearing, a rule triggered only by
    // deletion would load with all three words.
    content.eventTriggers.clear();
    for (const RuleTriggerType trigger : rule.triggers) {
        // Repeats are dropped by word and the first position counts: created, deleted, created
        // loads as Create, Delete.
        if (!content.eventTriggers.contains(triggerWord(trigger))) {
            content.eventTriggers.append(triggerWord(trigger));
        }
    }
    content.errorAlert = rule.notifyOnError;
    content.successNotify = rule.notifyOnSuccess;
    content.successSound = rule.playSoundOnSuccess;
    content.matchLogic = rule.matchMode == RuleMatchMode::all ? QStringLiteral("AND") : QStringLiteral("OR");
    content.conditionTree = treeOf(rule);
    content.actionEntries = entriesOf(rule);
    return content;
}

// Overwrites the wizard's fields and leaves the others in record alone, so an edited rule keeps
// what the wizard doesn't show. The creation time is one of the fields the caller has to set.
void writeInto(Rule &record, const RuleWizardContent &content, const QString &name) {
    record.name = name;
    record.description = content.ruleDescription;
    record.updatedAt = DateTime::now();
    record.sourceDirs = folderPaths(content.sourceFolders);
    record.sourceDirsMeta = folderSettingsJson(content.sourceFolders);
    record.notifyOnError = content.errorAlert;
    record.notifyOnSuccess = content.successNotify;
    record.playSoundOnSuccess = content.successSound;
    // The record may be an existing rule with triggers of its own, which would otherwise pile up.
    record.triggers.clear();
    for (const QString &word : content.eventTriggers) {
        record.triggers.append(triggerOf(word));
    }
    writeConditions(record, content);
    record.actions = actionsOf(content.actionEntries);
    // The fraction is cut off, not rounded: 2.9 seconds is stored as 2.
    record.debounceSeconds = static_cast<int64_t>(content.debounceValue);
    record.triggerMode = content.selectedTriggerMode;
    const QVariantMap schedule = schedule_editing::completedMap(content.selectedTriggerMode, content.scheduleMap);
    // An empty map clears the stored schedule, so the settings of an earlier mode don't linger in
    // an edited rule.
    record.scheduleConfig = schedule.isEmpty() ? std::nullopt : std::optional<QString>(compactJson(schedule));
}

Rule previewRule(const RuleWizardContent &content, const QString &name) {
    Rule rule;
    // A fresh id keeps the trial rule distinct from the stored rule being edited.
    rule.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    rule.name = name;
    rule.sourceDirs = folderPaths(content.sourceFolders);
    rule.sourceDirsMeta = folderSettingsJson(content.sourceFolders);
    writeConditions(rule, content);
    rule.actions = actionsOf(content.actionEntries);
    return rule;
}

// Group logic is lost on the way: a leaf a followed by a group of b and c gives a, b, c. Code that
// needs the grouping has to read conditionsJson.
QList<ConditionItem> flattenConditionItems(const QVariantList &tree) {
    QList<ConditionItem> items;
    for (const QVariant &value : tree) {
        const QVariantMap node = value.toMap();
        if (condition_tree_editing::isGroup(node)) {
            items.append(flattenConditionItems(condition_tree_editing::groupItems(node)));
        } else {
            // The node makes a detour through JSON text because the converter takes a parsed JSON
            // node, not a variant map.
            items.append(conditionItemFromNode(nlohmann::json::parse(compactJson(node).toStdString())));
        }
    }
    return items;
}

bool isRuleConfigComplete(const RuleWizardContent &content) {
    // Leaves are counted instead of testing for an empty tree, since a tree made only of empty
    // groups would be saved without conditions.
    if (content.sourceFolders.isEmpty() || condition_tree_editing::leafCount(content.conditionTree) == 0 ||
        content.actionEntries.isEmpty()) {
        return false;
    }
    for (const QVariant &value : content.actionEntries) {
        const QVariantMap entry = value.toMap();
        const ActionItem item = ActionItemMapper::buildActionItemFromUi(entry);
        // Both checks must pass for every action; the first one lacking a part settles the answer.
        if (missingActionPart(item) || !hasWizardParts(entry, item)) {
            return false;
        }
    }
    return true;
}

QString actionLabel(ActionType type) {
    switch (type) {
    case ActionType::moveFile: return QStringLiteral("移动到...");
    case ActionType::copyFile: return QStringLiteral("复制到...");
    case ActionType::deleteFile: return QStringLiteral("删除文件");
    case ActionType::createDir: return QStringLiteral("新建文件夹");
    case ActionType::renameFile: return QStringLiteral("重命名");
    case ActionType::unzip: return QStringLiteral("解压文件");
    case ActionType::compress: return QStringLiteral("压缩归档");
    case ActionType::modifyFileAttributes: return QStringLiteral("文件属性");
    // Types without a label of their own show their enum name.
    default: return enumName(type);
    }
}

} // namespace quillmarsh::rule_wizard_content
