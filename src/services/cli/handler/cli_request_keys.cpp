/*
 * Reads single keys of a request and turns them into Qt or plain C++ values, raising on a value of
 * the wrong type. The readers go through valueOf, which gives a reference to the value or to one
 * shared null, so a missing key and a null key look the same to them. Type errors are
 * std::invalid_argument, while a text holding U+0000 raises McpToolException with code 400.
 */
#include "services/cli/handler/cli_request_keys.h"

#include "core/nul_text.h"
#include "services/tool_models/mcp_tool_exception.h"

#include <stdexcept>

namespace quillmarsh::cli_keys {

namespace {

[[noreturn]] void wrongKey(const char *key, const char *kind) {
    throw std::invalid_argument(std::string("Key \"") + key + "\" must be " + kind);
}

// The function-local static outlives the call, so valueOf can return a reference to it where a
// temporary would dangle.
const Json &nullJson() {
    static const Json null;
    return null;
}

} // namespace

const Json &valueOf(const Json &request, const char *key) {
    const auto found = request.find(key);
    return found == request.end() ? nullJson() : *found;
}

bool holds(const Json &request, const char *key) {
    return !valueOf(request, key).is_null();
}

QString text(const Json &request, const char *key) {
    const Json &value = valueOf(request, key);
    if (!value.is_string()) {
        wrongKey(key, "text");
    }
    return QString::fromStdString(value.get<std::string>());
}

std::optional<QString> optionalText(const Json &request, const char *key) {
    if (!holds(request, key)) {
        return std::nullopt;
    }
    return text(request, key);
}

// There is no fallback: a missing or null key raises just like the text "true".
bool boolean(const Json &request, const char *key) {
    const Json &value = valueOf(request, key);
    if (!value.is_boolean()) {
        wrongKey(key, "a boolean");
    }
    return value.get<bool>();
}

int64_t optionalInteger(const Json &request, const char *key, int64_t fallback) {
    const Json &value = valueOf(request, key);
    if (value.is_null()) {
        return fallback;
    }
    // A floating-point number such as 5.0 and a text such as "5" are both refused.
    if (!value.is_number_integer()) {
        wrongKey(key, "a whole number");
    }
    return value.get<int64_t>();
}

QStringList textList(const Json &request, const char *key) {
    const Json &value = valueOf(request, key);
    if (!value.is_array()) {
        wrongKey(key, "a list");
    }
    QStringList texts;
    // One item that is no text refuses the whole list; an empty list gives an empty result.
    for (const Json &item : value) {
        if (!item.is_string()) {
            wrongKey(key, "a list of texts");
        }
        texts << QString::fromStdString(item.get<std::string>());
    }
    return texts;
}

void requireNoNul(const Json &value, const char *key) {
    if (jsonHoldsNul(value)) {
        throw McpToolException(400, QStringLiteral("INVALID_PARAMETER"),
                               QStringLiteral("Parameter \"%1\" holds a NUL character (U+0000)").arg(QLatin1String(key)));
    }
}

void requirePathsWithoutNul(const Json &request) {
    for (const char *key : {"source", "path", "paths", "target"}) {
        requireNoNul(valueOf(request, key), key);
    }
}

} // namespace quillmarsh::cli_keys
