#pragma once

#include "data/models/enums/stored_enums.h"
#include "platform/date_time.h"

#include <QString>

#include <optional>

namespace quillmarsh {

// A whole number of days N (a sign allowed, spaces around it ignored) as today's local midnight
// minus N x 24 hours: "0" is today's midnight, "7" midnight a week ago. Absent for other text.
std::optional<DateTime> parseRelativeTime(const QString &text, const DateTime &now = DateTime::now());

// The target of a time condition: the relative form above, else an ISO 8601 date ("2024-03-01",
// local midnight) or date-time (local unless it carries "Z" or an offset). Absent when neither.
std::optional<DateTime> parseTargetTime(const QString &text, const DateTime &now = DateTime::now());

// `equals` / `notEquals` compare calendar days (each value in its own zone); `before` and
// `after` compare instants; every other operator gives false.
bool compareDateTime(const DateTime &time, ConditionOperator op, const DateTime &target);

// "2024-03-01 09:15:02.318", three more digits when the time has microseconds.
QString formatFileTime(const DateTime &time);

} // namespace quillmarsh
