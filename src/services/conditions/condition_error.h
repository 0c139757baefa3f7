#pragma once

#include "core/error_text.h"

namespace quillmarsh {

// Groups and parentheses nest at most this deep; deeper trees are refused, not recursed into.
inline constexpr int kMaxConditionNesting = 50;

// A condition that cannot be evaluated: a malformed condition tree or expression, or a file
// that vanished while its conditions were read.
class ConditionError : public PlainMessageError {
public:
    using PlainMessageError::PlainMessageError;
};

// Groups or parentheses nested deeper than kMaxConditionNesting.
class ConditionNestingError : public ConditionError {
public:
    ConditionNestingError() : ConditionError(QStringLiteral("表达式嵌套过深(超过50层)")) {}
};

} // namespace quillmarsh
