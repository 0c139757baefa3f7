#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// Every JSON text the program stored itself (rule conditions, action parameters, folder metadata,
// schedules, undo data) may have been changed outside it. Such a text is read here only: a text
// nested deeper than any the program writes, or holding a number out of range, reads as
// undecodable instead of being recursed into or raising.
namespace quillmarsh {

// The deepest condition tree the engine accepts nests about 100 levels.
inline constexpr int kMaxStoredJsonDepth = 512;

// True when arrays and objects outside strings nest deeper than `maxDepth`.
bool jsonNestsDeeperThan(std::string_view text, int maxDepth);

// The JSON of a stored text, or a discarded value (with the reason in `why`) when it is not JSON,
// nests too deep or holds a number out of range.
template <typename Json = nlohmann::json>
Json parseStoredJson(std::string_view text, std::string *why = nullptr) {
    if (jsonNestsDeeperThan(text, kMaxStoredJsonDepth)) {
        if (why) {
            *why = "JSON nested deeper than " + std::to_string(kMaxStoredJsonDepth) + " levels";
        }
        return Json(Json::value_t::discarded);
    }
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception &error) {
        if (why) {
            *why = error.what();
        }
        return Json(Json::value_t::discarded);
    }
}

} // namespace quillmarsh
