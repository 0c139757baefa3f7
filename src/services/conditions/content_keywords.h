#pragma once

#include "data/models/condition_item.h"
#include "data/models/evaluation_result.h"
#include "services/conditions/file_handle.h"

#include <qcoro/qcorotask.h>

namespace quillmarsh {

inline constexpr qint64 kContentChunkBytes = 256 * 1024;

// Keywords in the file's text: "a,b" (any of them; notContains inverts), "[ALL]a,b" (every one),
// or {"keyword": ..., "maxBytes": ..., "caseSensitive": ...}; at most five keywords, files above
// the cap (100 MiB by default) are not read. The file is read in chunks on a worker thread, so
// the event loop runs on while a large file is scanned, and reading stops once the answer is
// certain. A keyword split across two chunks is still found.
QCoro::Task<EvaluationResult> evaluateContentKeywordMatch(const FileHandle &file,
                                                          const ConditionItem &condition,
                                                          qint64 chunkBytes = kContentChunkBytes);

} // namespace quillmarsh
