#pragma once

#include <chrono>
#include <optional>

namespace quillmarsh {

// The three time limits of a request.
struct RequestTimeouts {
    // From the start until the request is on its way.
    std::chrono::milliseconds connect{10000};
    // Longest pause in the upload of a body; none waits as long as it takes.
    std::optional<std::chrono::milliseconds> send;
    // Longest pause while the answer is awaited and read.
    std::chrono::milliseconds receive{30000};
};

} // namespace quillmarsh
