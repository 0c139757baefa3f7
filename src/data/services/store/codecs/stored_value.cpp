#include "data/services/store/codecs/stored_value.h"

#include "core/bounded_json.h"

namespace quillmarsh::storage {

QString dumpJson(const nlohmann::json &value) {
    // Replace rather than throw on text that is not valid UTF-8: a stored record never fails to save.
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

nlohmann::json parseJson(std::string_view text) {
    return parseStoredJson(text);
}

} // namespace quillmarsh::storage
