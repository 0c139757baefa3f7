#pragma once

#include "data/models/condition_item.h"
#include "data/models/evaluation_result.h"
#include "services/conditions/reason_need.h"

#include <QString>

// The condition kinds that look at the path alone and never touch the file.
namespace quillmarsh {

// The base name without its last extension ("report.final" for "report.final.pdf"), compared
// case-sensitively with the value.
EvaluationResult evaluateFileNameMatch(const QString &path, const ConditionItem &condition,
                                       ReasonNeed need = ReasonNeed::read);

// The lower-cased extension without dots against the value: a comma-separated list is a
// membership test (negated by notContains), a single value is compared as text.
EvaluationResult evaluateExtensionFilter(const QString &path, const ConditionItem &condition,
                                         ReasonNeed need = ReasonNeed::read);

// Matches unless the path lies strictly below the folder given as value; an empty value lets
// everything through.
EvaluationResult evaluatePathExclude(const QString &path, const ConditionItem &condition,
                                     ReasonNeed need = ReasonNeed::read);

} // namespace quillmarsh
