#include "platform/large_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace quillmarsh::platform {

void preferLargePages(void *data, std::size_t bytes) {
    // A large page is 2 MB: a smaller buffer cannot hold one.
    constexpr std::size_t kLargePage = std::size_t(2) << 20;
    if (bytes < kLargePage) {
        return;
    }
    // Only whole pages inside the buffer are advised: the pages around it may hold other data.
    static const auto pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto begin = (std::uintptr_t(data) + pageSize - 1) & ~(pageSize - 1);
    const auto end = (std::uintptr_t(data) + bytes) & ~(pageSize - 1);
    if (end > begin) {
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
    }
}

} // namespace quillmarsh::platform
