#pragma once

#include <QString>

#include <string>
#include <vector>

// U+0000 can stand in a text but not in a file name: the system reads a path only up to it, so a
// path holding one names another file than the text the protection check reads. A path or
// protection target holding one is refused wherever it enters.
namespace quillmarsh {

inline bool holdsNul(const QString &text) {
    return text.contains(QChar(u'\0'));
}

// True when a text or a key anywhere inside the value holds U+0000.
template <typename Json> bool jsonHoldsNul(const Json &root) {
    const auto nulIn = [](const std::string &text) { return text.find('\0') != std::string::npos; };
    std::vector<const Json *> pending{&root};
    while (!pending.empty()) {
        const Json &value = *pending.back();
        pending.pop_back();
        if (value.is_string() && nulIn(value.template get_ref<const std::string &>())) {
            return true;
        }
        if (value.is_object()) {
            for (auto item = value.begin(); item != value.end(); ++item) {
                if (nulIn(item.key())) {
                    return true;
                }
                pending.push_back(&item.value());
            }
        } else if (value.is_array()) {
            for (const Json &item : value) {
                pending.push_back(&item);
            }
        }
    }
    return false;
}

} // namespace quillmarsh
