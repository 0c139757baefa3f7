#pragma once

#include "data/models/enums/stored_enums.h"

#include <QString>

namespace quillmarsh {

// Case-sensitive comparison of a text with a condition's pattern. `matches` reads the pattern
// as a regular expression (UserPattern) and searches the text; every operator without a text
// meaning (greaterThan, before, ...) gives false.
bool compareString(const QString &text, ConditionOperator op, const QString &pattern);

// Whether the regular expression (UserPattern) occurs anywhere in the text. A pattern that does
// not compile, or a search beyond its bounded effort, gives false; never throws.
bool regexSearch(const QString &text, const QString &pattern);

} // namespace quillmarsh
