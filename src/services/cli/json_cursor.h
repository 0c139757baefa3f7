#pragma once

#include <string_view>

namespace quillmarsh {

// A string as it stands in the text, between its quotes.
struct JsonStringToken {
    std::string_view raw;
    // Holds a backslash escape, so that `raw` differs from the value.
    bool escaped = false;

    // Whether the value, escapes decoded, is the ASCII text `ascii`.
    bool is(std::string_view ascii) const;
};

// Steps through JSON text token by token without building anything, accepting exactly the tokens
// the JSON library's strict parser (nlohmann 3.11) accepts: its UTF-8 and escape checks in
// strings, the JSON number grammar, and its refusal of a number that overflows a double. Every
// token method first skips the white space before it and fails without a matching token.
class JsonCursor {
public:
    explicit JsonCursor(std::string_view text) : next_(text.data()), end_(text.data() + text.size()) {}

    // The library skips a UTF-8 byte order mark at the start, and refuses a broken one.
    bool skipByteOrderMark();
    // The first byte of the next token, '\0' at the end.
    char peek() {
        skipSpace();
        return next_ == end_ ? '\0' : *next_;
    }
    // Steps over the next byte when it is `structural`.
    bool take(char structural) {
        if (peek() != structural) {
            return false;
        }
        ++next_;
        return true;
    }
    bool string(JsonStringToken &token);
    bool number();
    bool literal(std::string_view word);
    // Nothing but white space is left. The library takes a NUL byte outside strings for the end
    // of its input, so whatever follows one is not read.
    bool atEnd() { return peek() == '\0'; }

private:
    // Called before every token: kept here to be inlined, as answers are mostly written compact.
    void skipSpace() {
        while (next_ != end_ && isSpace(*next_)) {
            ++next_;
        }
    }
    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
    bool escape();
    bool utf8Sequence();
    bool digits();

    const char *next_;
    const char *end_;
};

} // namespace quillmarsh
