#pragma once

#include "platform/file_facts.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>

namespace quillmarsh::platform {

// What readFileFacts asks statx for.
inline constexpr unsigned int kFileFactsMask = STATX_BASIC_STATS | STATX_BTIME;

// The facts of a statx answer; absent when it is not a regular file.
std::optional<FileFacts> factsOfStatx(const struct statx &info);

} // namespace quillmarsh::platform
