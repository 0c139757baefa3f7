/*
 * Reserves before asking for large pages, because growing the array can move its buffer.
 */
#include "core/large_byte_array.h"

#include "platform/large_pages.h"

namespace quillmarsh {

void reserveLarge(QByteArray &bytes, qsizetype capacity) {
    bytes.reserve(capacity);
    platform::preferLargePages(bytes.data(), std::size_t(bytes.capacity()));
}

} // namespace quillmarsh
