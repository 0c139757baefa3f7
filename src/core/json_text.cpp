#include "core/json_text.h"

namespace quillmarsh {

JsonText::JsonText(const Json &value)
    // Never throws: a text that is not valid UTF-8 is written with replacement characters.
    : text_(QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace))) {}

JsonText JsonText::ofWritten(QByteArray text) {
    return JsonText(std::move(text));
}

JsonText::Json JsonText::read() const {
    return Json::parse(text_.cbegin(), text_.cend());
}

} // namespace quillmarsh
