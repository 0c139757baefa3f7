#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillmarsh {

// A JSON value as text: a string as it stands, any other value in its JSON form, null as absent.
std::optional<QString> jsonValueText(const nlohmann::json &value);

// A boolean as it stands; otherwise the value's text, trimmed and lower-cased: "true", "1", "yes"
// give true, "false", "0", "no" give false, anything else (and null) is absent.
std::optional<bool> parseBool(const nlohmann::json &value);

// A condition value written as a JSON object ("{...}" once trimmed) decoded into that object.
// Absent for any other text; a decoding error is written to the debug log.
std::optional<nlohmann::json> parseJsonParams(const std::optional<QString> &text);

// A path in the form used to test whether it lies under an excluded folder. Paths compare
// exactly on this platform, so only the lexical normal form is taken.
QString normalizePathForMatch(const QString &path);

} // namespace quillmarsh
