#pragma once

#include <cstddef>

namespace quillmarsh::platform {

// Asks the system to back a large buffer about to be filled with large pages. Each small page a
// fresh buffer touches costs a fault of its own, which for an answer of many megabytes costs
// more than writing the bytes; where the system offers no such pages this does nothing.
void preferLargePages(void *data, std::size_t bytes);

} // namespace quillmarsh::platform
