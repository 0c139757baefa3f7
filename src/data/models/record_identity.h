#pragma once

#include <cstdint>
#include <limits>

namespace quillmarsh {

// The id a record carries until it is first stored; the store then assigns the next free id.
inline constexpr int64_t kAutoAssignId = std::numeric_limits<int64_t>::min();

// What a required integer of a stored record reads back as when the stored value is missing.
inline constexpr int64_t kMissingInteger = std::numeric_limits<int64_t>::min();

} // namespace quillmarsh
