#pragma once

#include "data/models/condition_item.h"
#include "data/models/enums/stored_enums.h"
#include "data/models/evaluation_result.h"
#include "services/conditions/expression_parser.h"

#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillmarsh {

// A leaf node of the condition tree as a condition: the type word ("name", "ext", "size", ...;
// anything else is the file name kind), the operator name (anything else is equals), and the
// value and label as text.
ConditionItem conditionItemFromNode(const nlohmann::json &node);

// A rule's condition tree made ready to evaluate.
struct ConditionTree {
    // The answer when the text cannot be evaluated at all (not JSON, not an array of objects).
    std::optional<EvaluationResult> refusal;
    // No group at the root: the leaves are evaluated as a flat chain.
    bool hasGroups = false;
    QList<ConditionItem> leaves;
    // With groups: "C0 AND (C1 OR C2)", leaves named C0, C1, ... depth first.
    QString expression;
    QHash<QString, ConditionItem> named;
    // The expression as read against `named`.
    CompiledExpression compiled;
};

// Reads the tree text; the root is joined by AND for `all` and OR for `any`. Throws
// ConditionError for a group whose items are not an array of objects, and ConditionNestingError
// for groups nested deeper than kMaxConditionNesting.
ConditionTree buildConditionTree(const QString &json, RuleMatchMode mode);

} // namespace quillmarsh
