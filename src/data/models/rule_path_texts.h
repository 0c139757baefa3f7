#pragma once

#include "data/models/action_item.h"
#include "data/models/rule.h"

#include <QString>

// Whether the texts of a stored rule that name places (source folders and their settings, a
// protection target, each step's destination, name template and parameters) hold U+0000. Such a
// rule is invalid: it is neither watched nor scheduled, and its steps fail.
namespace quillmarsh {

inline const QString kNulPathReason = QStringLiteral("Path holds a NUL character (U+0000)");

bool actionHoldsNulPath(const ActionItem &action);
bool ruleHoldsNulPath(const Rule &rule);

} // namespace quillmarsh
