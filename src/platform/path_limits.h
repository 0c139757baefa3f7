#pragma once

#include <cstddef>

namespace quillmarsh::platform {

// How long names and paths may be, counted in bytes of their encoded (UTF-8) form.
// Linux: NAME_MAX is 255 per name; PATH_MAX is 4096 including the terminating zero.
inline constexpr std::size_t kMaxNameBytes = 255;
inline constexpr std::size_t kMaxPathBytes = 4095;

} // namespace quillmarsh::platform
