/*
 * Decodes the JSON texts of task records in two stages. The decode helper parses the text and
 * turns a parse failure into an empty optional, then each reader checks the top-level type and
 * picks out the elements it accepts. A single bad element is skipped without losing the rest of
 * the list.
 */
#include "data/models/task_record_json.h"

#include "core/bounded_json.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string>

namespace quillmarsh {

namespace {

// Decimal digits with an optional sign, within the 64-bit range; nothing else.
std::optional<int64_t> parseDecimal(const std::string &text) {
    const char *first = text.data();
    const char *last = first + text.size();
    // std::from_chars takes a leading minus but no plus, so the plus is skipped by hand. "+5"
    // gives 5, while "+-5" is refused, because after the skip it would read as -5.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') {
            return std::nullopt;
        }
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // Requiring end to reach last refuses "12a" and "1.5", whose leading digits do parse. Overflow
    // arrives as an error code.
    if (error != std::errc() || end != last || first == last) {
        return std::nullopt;
    }
    return value;
}

std::optional<int64_t> integerOf(const nlohmann::json &element) {
    if (element.is_number_integer()) {
        // A value beyond the signed range has no id it could stand for.
        if (element.is_number_unsigned() &&
            element.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return std::nullopt;
        }
        return element.get<int64_t>();
    }
    if (element.is_string()) {
        return parseDecimal(element.get<std::string>());
    }
    return std::nullopt;
}

// With ordered_json the object keys keep their stored order; plain json would sort them.
template <typename Json> std::optional<Json> decode(const QString &text, QString *error = nullptr) {
    std::string why;
    Json decoded = parseStoredJson<Json>(text.toStdString(), &why);
    if (decoded.is_discarded()) {
        if (error) {
            *error = QString::fromStdString(why);
        }
        return std::nullopt;
    }
    return decoded;
}

} // namespace

std::vector<int64_t> readIntList(const QString &text, QString *decodeError) {
    std::vector<int64_t> ids;
    const auto decoded = decode<nlohmann::json>(text, decodeError);
    if (!decoded || !decoded->is_array()) {
        return ids;
    }
    for (const auto &element : *decoded) {
        if (const auto id = integerOf(element)) {
            ids.push_back(*id);
        }
    }
    return ids;
}

std::vector<nlohmann::ordered_json> readConfirmReasons(const QString &text) {
    std::vector<nlohmann::ordered_json> reasons;
    const auto decoded = decode<nlohmann::ordered_json>(text);
    if (!decoded || !decoded->is_array()) {
        return reasons;
    }
    for (const auto &element : *decoded) {
        if (element.is_object()) {
            reasons.push_back(element);
        }
    }
    return reasons;
}

nlohmann::ordered_json readJsonObject(const QString &text) {
    const auto decoded = decode<nlohmann::ordered_json>(text);
    return decoded && decoded->is_object() ? *decoded : nlohmann::ordered_json::object();
}

} // namespace quillmarsh
