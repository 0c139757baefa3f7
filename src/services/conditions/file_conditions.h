#pragma once

#include "data/models/condition_item.h"
#include "data/models/evaluation_result.h"
#include "services/conditions/file_handle.h"
#include "services/conditions/reason_need.h"

// The condition kinds that read the file's status. They share the one status query of the file
// handle, so they answer at once; the content kind, which reads the file, is asynchronous.
namespace quillmarsh {

// Length against the value's size in bytes (equals, notEquals, greaterThan, lessThan).
// Throws ConditionError when the file is gone.
EvaluationResult evaluateFileSizeCheck(const FileHandle &file, const ConditionItem &condition,
                                       ReasonNeed need = ReasonNeed::read);

// Creation (birth) time, or the status change time where the file system keeps none, against a
// day count or an ISO 8601 date.
EvaluationResult evaluateCreationTimeCheck(const FileHandle &file, const ConditionItem &condition,
                                           ReasonNeed need = ReasonNeed::read);

// Modification time against a day count or an ISO 8601 date.
EvaluationResult evaluateModifiedTimeCheck(const FileHandle &file, const ConditionItem &condition,
                                           ReasonNeed need = ReasonNeed::read);

// The read-only and hidden attributes against {"readOnly": ..., "hidden": ...}, each "true",
// "false" or "ignore"; a missing key requires the attribute to be off.
EvaluationResult evaluateFileAttributesCheck(const FileHandle &file, const ConditionItem &condition,
                                             ReasonNeed need = ReasonNeed::read);

bool isFileReadOnly(const FileHandle &file);
bool isFileHidden(const FileHandle &file);

} // namespace quillmarsh
