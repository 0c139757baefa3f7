// A user pattern and a name, split at the first NUL: compiling, searching and replacing never
// crash and always end.
#include "services/conditions/user_pattern.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const size_t split = input.find('\0');
    const std::string_view pattern = input.substr(0, split);
    const std::string_view name = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    const quillmarsh::UserPattern compiled(QString::fromUtf8(pattern.data(), qsizetype(pattern.size())));
    const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
    (void)compiled.search(text);
    (void)compiled.replaceAll(text, QStringLiteral("$1-"));
    return 0;
}
