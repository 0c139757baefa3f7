#pragma once

#include "platform/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmarsh::platform {

// What one status query tells about a regular file. Times are local.
struct FileFacts {
    int64_t size = 0;
    DateTime modified;
    // The modification time to the nanosecond, as the file system keeps it (since the epoch).
    int64_t modifiedNs = 0;
    // Last status change; stands in for the creation time where the file system keeps none.
    DateTime changed;
    // Absent where the file system does not record a creation (birth) time.
    std::optional<DateTime> created;
    // Which file it is: the device holding it and its number there.
    uint64_t device = 0;
    uint64_t inode = 0;
};

// One status query (statx on Linux), following links. Absent when the path does not name a
// regular file: missing, unreadable, a folder or a special file.
std::optional<FileFacts> readFileFacts(const QString &path);

} // namespace quillmarsh::platform
