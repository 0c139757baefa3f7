#pragma once

#include "data/models/condition_item.h"
#include "services/tool_models/tool_records.h"

#include <QList>

namespace quillmarsh {

// The conditions a request gave, a list of leaves and AND/OR groups as a rule's condition tree
// holds them, in the two forms a rule stores.
struct RuleConditions {
    // The tree: each leaf in the tree's short form (ToolService::_conditionToJson), each group
    // as {"isGroup": true, "logic", "items"}.
    ToolJson tree;
    // Every leaf, depth first, for the readers of the flat list.
    QList<ConditionItem> leaves;
};

// Groups are read as the evaluator reads them: "items" absent or null is an empty group, "logic"
// absent or null is "OR". What no reader of the tree takes is refused with 400
// "INVALID_PARAMETER": "items" that is not a list, an item that is not an object, a "logic" other
// than "AND" or "OR", groups nested deeper than the evaluator goes.
RuleConditions readRuleConditions(const ToolJson &nodes);

} // namespace quillmarsh
