#pragma once

#include <QtGlobal>

#include <optional>
#include <string_view>

namespace quillmarsh {

// The little the command line reads from an answer of the window process.
struct AnswerFacts {
    // The top-level "ok" when it is a boolean.
    std::optional<bool> ok;
    // Items of the top-level "items" whose "error" has the "code" "Err_PolicyDenied".
    qint64 policyDeniedItems = 0;
};

// Reads an answer in one pass over its bytes, building nothing: its facts when the text is
// exactly one JSON object, as the JSON library's strict parser accepts it, that nests no deeper
// than the bounded reader allows; none otherwise. A key given twice counts by its last value,
// as a parsed tree would.
std::optional<AnswerFacts> scanAnswer(std::string_view text);

} // namespace quillmarsh
