#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>

// Every JSON text the program stored itself (rule conditions, action parameters, folder metadata,
// schedules, undo data) may have been changed outside it. Such a text is read here only: a text
// nested deeper than any the program writes, or holding a number out of range, reads as
// undecodable instead of being recursed into or raising.
namespace quillmarsh {

// The deepest condition tree the engine accepts nests about 100 levels.
inline constexpr int kMaxStoredJsonDepth = 512;

// True when arrays and objects outside strings nest deeper than `maxDepth`.
bool jsonNestsDeeperThan(std::string_view text, int maxDepth);

// Why a text was refused: it is no JSON at all, or it is JSON beyond the reader's bounds.
enum class JsonRefusal { notJson, beyondBounds };

// The JSON of a stored text, or a discarded value (with the reason in `why`, its kind in
// `refusal`) when it is not JSON, nests too deep or holds a number out of range.
template <typename Json = nlohmann::json>
Json parseStoredJson(std::string_view text, std::string *why = nullptr, JsonRefusal *refusal = nullptr) {
    const auto refuse = [&](std::string reason, JsonRefusal kind) {
        if (why) {
            *why = std::move(reason);
        }
        if (refusal) {
            *refusal = kind;
        }
        return Json(Json::value_t::discarded);
    };
    if (jsonNestsDeeperThan(text, kMaxStoredJsonDepth)) {
        return refuse("JSON nested deeper than " + std::to_string(kMaxStoredJsonDepth) + " levels",
                      JsonRefusal::beyondBounds);
    }
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::out_of_range &error) {
        return refuse(error.what(), JsonRefusal::beyondBounds);
    } catch (const nlohmann::json::exception &error) {
        return refuse(error.what(), JsonRefusal::notJson);
    }
}

} // namespace quillmarsh
