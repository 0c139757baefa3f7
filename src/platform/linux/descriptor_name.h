#pragma once

#include <QString>

#include <optional>

namespace quillmarsh::platform {

// The kernel's own name for what an open descriptor reaches (/proc/self/fd): absent when /proc is
// not there, the name is cut short or what the descriptor reaches was removed.
std::optional<QString> nameOfDescriptor(int descriptor);

} // namespace quillmarsh::platform
