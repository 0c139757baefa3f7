#pragma once

#include <nlohmann/json.hpp>

namespace quillmarsh {

// Checks a cloud protection ruleset against its format: "id", "version", "signature" texts,
// "rules" a list of rules, "isForceUpdate" a boolean, "changelog" a text, "publishAt" a text
// or null. Each rule needs the texts "id", "name", "type" and "action"; "description" is a
// text, "patterns" a list of texts, "priority" a whole number, "enabled" a boolean, each
// optional. Raises ApiDecodeError naming the first fault.
void validateWatchdogRuleset(const nlohmann::ordered_json &ruleset);

} // namespace quillmarsh
