#pragma once

#include <QString>

namespace quillmarsh {

// An id made into exactly one URL path segment: everything but letters, digits, "-", "_",
// "." and "~" is percent-encoded (also "/", "?" and "#"), so that no id reaches another path.
// An id of only dots ("", ".", "..") would name this or the parent path whatever its
// encoding, so it raises ApiError before anything is sent.
QString urlPathSegment(const QString &id);

} // namespace quillmarsh
