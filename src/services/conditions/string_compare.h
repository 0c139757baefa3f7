#pragma once

#include "data/models/enums/stored_enums.h"

#include <QString>

namespace quillmarsh {

// Case-sensitive comparison of a text with a condition's pattern. `matches` reads the pattern
// as an ECMAScript regular expression and searches the text; every operator without a text
// meaning (greaterThan, before, ...) gives false.
bool compareString(const QString &text, ConditionOperator op, const QString &pattern);

// Whether the ECMAScript regular expression occurs anywhere in the text. A pattern that does not
// compile, or a search the regex engine gives up on, gives false; never throws.
bool regexSearch(const QString &text, const QString &pattern);

} // namespace quillmarsh
