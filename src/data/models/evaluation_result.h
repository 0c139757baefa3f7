#pragma once

#include "platform/date_time.h"

#include <QString>

#include <optional>
#include <utility>

namespace quillmarsh {

// Outcome of checking one condition on one file; never stored.
struct EvaluationResult {
    EvaluationResult(bool matches, QString reason) : matches(matches), reason(std::move(reason)) {}

    bool matches;
    QString reason;
    // Set when the result is kept in a cache, so that it can expire.
    std::optional<DateTime> cachedAt;

    // "EvaluationResult(matches: true, reason: ...)"
    QString toString() const;
};

} // namespace quillmarsh
