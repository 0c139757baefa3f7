#pragma once

#include <QString>

namespace quillmarsh::platform {

// Whether the system refuses the path as too long: a name over the file system's limit, or the
// whole path over the system's (ENAMETOOLONG). Such a path names nothing and never can.
bool isRefusedAsTooLong(const QString &path);

} // namespace quillmarsh::platform
