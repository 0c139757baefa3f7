/*
 * Applies a condition's operator to two texts, handing `matches` to the compiled patterns of
 * UserPattern.
 */
#include "services/conditions/string_compare.h"

#include "services/conditions/user_pattern.h"

namespace quillmarsh {

bool regexSearch(const QString &text, const QString &pattern) {
    // The reason of a failed search is dropped here; callers that report it use UserPattern
    // directly.
    return UserPattern::of(pattern)->search(text).found;
}

bool compareString(const QString &text, ConditionOperator op, const QString &pattern) {
    switch (op) {
    case ConditionOperator::equals:
        return text == pattern;
    case ConditionOperator::notEquals:
        return text != pattern;
    case ConditionOperator::contains:
        // An empty pattern is contained in every text, so `contains`, `startsWith` and `endsWith`
        // hold for it and `notContains` does not.
        return text.contains(pattern);
    case ConditionOperator::notContains:
        return !text.contains(pattern);
    case ConditionOperator::startsWith:
        return text.startsWith(pattern);
    case ConditionOperator::endsWith:
        return text.endsWith(pattern);
    case ConditionOperator::matches:
        return regexSearch(text, pattern);
    default:
        return false;
    }
}

} // namespace quillmarsh
