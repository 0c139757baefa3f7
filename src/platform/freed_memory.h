#pragma once

namespace quillmarsh::platform {

// Hands the memory the process has freed but the allocator still keeps back to the system, so
// that a long-running process shrinks again after one large piece of work.
void returnFreedMemory();

} // namespace quillmarsh::platform
