#pragma once

namespace quillmarsh::platform {

// Whether another process holds a record lock that a write lock over the whole file would meet,
// asked with F_OFD_GETLK on an open descriptor of the file. A read-only descriptor never
// disturbs the owner. (Closing it would drop classic locks of this process on the file; the
// program holds none on the user's files.)
bool hasForeignRecordLock(int fd);

} // namespace quillmarsh::platform
