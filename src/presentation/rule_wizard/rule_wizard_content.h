#pragma once

#include "data/models/condition_item.h"
#include "data/models/rule.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace quillmarsh {

// The values of the rule wizard's four steps, with the values a new rule starts from.
struct RuleWizardContent {
    QString ruleName;
    QString ruleDescription;
    // SourceFolderEntry maps {"path", "includeSubfolders"}.
    QVariantList sourceFolders;
    // Trigger words in their order, without repeats.
    QStringList eventTriggers{QStringLiteral("Create"), QStringLiteral("Modify")};
    double debounceValue = 3;
    QString selectedTriggerMode = QStringLiteral("event");
    QVariantMap scheduleMap;
    QString matchLogic = QStringLiteral("AND");
    QVariantList conditionTree;
    // UiActionEntry maps {"id", "type", "label", "icon", "params"}.
    QVariantList actionEntries;
    bool errorAlert = true;
    bool successNotify = false;
    bool successSound = false;
};

// Between the wizard's values and the stored rule record.
namespace rule_wizard_content {

// The values of a stored rule; damaged JSON in it gives no folders, an empty schedule, or the
// tree built from the plain condition list.
RuleWizardContent fromRule(const Rule &rule);
// Fills record with the values: the fields a save writes; isEnabled and identity are left to the
// caller. name is the name to store (the untitled text for an empty one).
void writeInto(Rule &record, const RuleWizardContent &content, const QString &name);
// The rule a test run tries: the name, the match logic, the conditions, the actions and the
// source folders with their subfolder switches; nothing else.
Rule previewRule(const RuleWizardContent &content, const QString &name);

// The tree's leaves, depth first, as plain conditions.
QList<ConditionItem> flattenConditionItems(const QVariantList &tree);
// Folders, at least one condition leaf and actions, each action with the parts it needs to run.
bool isRuleConfigComplete(const RuleWizardContent &content);
// The fixed label of an action read back from a rule.
QString actionLabel(ActionType type);

} // namespace rule_wizard_content

} // namespace quillmarsh
