/*
 * Asks the C library's allocator to hand unused heap memory back to the system.
 */
#include "platform/freed_memory.h"

#include <malloc.h>

namespace quillmarsh::platform {

void returnFreedMemory() {
    ::malloc_trim(0);
}

} // namespace quillmarsh::platform
