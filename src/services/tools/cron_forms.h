#pragma once

#include "services/tool_models/tool_records.h"

#include <QString>

// The cron texts the tool layer stores: only those the scheduler reads as cron itself reads
// them. Other texts would run at other times than written (a month field read as an hourly
// interval, a minute list read as its first number), so they are refused before anything is
// stored; schedules already stored are read as before.
namespace quillmarsh::cron_forms {

// "M H * * *", "M H * * DOW" (days 1-7, lists and ranges), "M H D * *", "*/N * * * *",
// "M */N * * *", with every number in range.
bool isReadAsWritten(const QString &cron);

// Raises 400 "INVALID_PARAMETER" naming the accepted forms when the configuration's "cron" is
// present and not such a text; any other configuration passes.
void requireReadAsWritten(const ToolJson &scheduleConfig);

} // namespace quillmarsh::cron_forms
