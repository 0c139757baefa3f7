// Any text read as a stored JSON value: never crashes, and what decodes dumps again.
#include "core/bounded_json.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const nlohmann::json value = quillmarsh::parseStoredJson(text);
    if (!value.is_discarded()) {
        (void)value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    (void)quillmarsh::parseStoredJson<nlohmann::ordered_json>(text);
    return 0;
}
