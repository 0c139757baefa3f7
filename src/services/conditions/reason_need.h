#pragma once

namespace quillmarsh {

// Whether the caller of a leaf routine reads the answer's reason. Writing a reason (a formatted
// size or time, a file name) costs more than most tests themselves, while an expression of
// joined leaves and an any-of chain read only the leaves' verdicts. A reason that is not read
// is left empty.
enum class ReasonNeed { read, unread };

} // namespace quillmarsh
