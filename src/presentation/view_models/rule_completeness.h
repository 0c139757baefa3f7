#pragma once

#include "data/models/action_item.h"
#include "data/models/rule.h"

#include <QString>

#include <optional>

namespace quillmarsh {

// The wizard steps that hold a rule's parts; -1 names no step.
enum RuleWizardStep { noStep = -1, scopeStep = 0, conditionsStep = 1, actionsStep = 2, settingsStep = 3 };

struct RuleCompleteness {
    bool ok = true;
    int step = noStep;
    QString message;
};

struct RuleCheck {
    bool ok = true;
    QString message;
};

// What a step lacks to run: a move or copy without destination, a rename without template;
// none for a complete step (other action types are not examined). The wizard, the workspace
// and the rule list ask this one function.
std::optional<QString> missingActionPart(const ActionItem &action);

// The first part a rule lacks, in wizard order: folders (also a folder that does not exist),
// conditions, actions, the actions' own parts, then the name. A failing folder status query
// (other than a missing path) raises.
RuleCompleteness validateRuleCompleteness(const Rule &rule);

// Every source folder, then every literal action destination (one holding "{" is a template
// and is skipped), must exist as a folder.
RuleCheck validateRulePaths(const Rule &rule);

} // namespace quillmarsh
