/*
 * Carries string, escape and depth state from chunk to chunk, so a chunk may end anywhere, even
 * right after a backslash.
 */
#include "services/cli/json_completeness.h"

namespace quillmarsh {

void JsonCompletenessScanner::feed(QByteArrayView bytes) {
    fed_ = fed_ || !bytes.isEmpty();
    for (const char c : bytes) {
        if (escape_) {
            // The escaped character is passed over: in "a\"}" the inner quote does not end the
            // string, so the brace is not counted.
            escape_ = false;
        } else if (c == '\\' && inString_) {
            escape_ = true;
        } else if (c == '"') {
            inString_ = !inString_;
        } else if (!inString_ && (c == '{' || c == '[')) {
            ++depth_;
        } else if (!inString_ && (c == '}' || c == ']')) {
            --depth_;
        }
    }
}

} // namespace quillmarsh
