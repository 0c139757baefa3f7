#include "services/cli/json_cursor.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <system_error>

namespace quillmarsh {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of four hex digits, or -1.
int hexQuad(const char *digits) {
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = digits[i];
        const int digit = isDigit(c)             ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

bool isHighSurrogate(int unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(int unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The character a simple escape stands for (the letter after the backslash), '\0' for none.
char simpleEscape(char letter) {
    switch (letter) {
    case '"':
    case '\\':
    case '/':
        return letter;
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return '\0';
    }
}

bool isPlainStringByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
}

// Steps over the bytes of a string that stand for themselves: ASCII from the space on, but the
// quote and the backslash. Eight at a time while none of them is anything else, as strings in
// an answer are mostly such runs.
const char *skipPlainStringBytes(const char *next, const char *end) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    const auto anyByteBelow = [](std::uint64_t word, std::uint64_t bound) {
        return (word - ones * bound) & ~word & highs;
    };
    while (end - next >= 8) {
        std::uint64_t word;
        std::memcpy(&word, next, sizeof word);
        const std::uint64_t special = (word & highs) | anyByteBelow(word, 0x20) |
                                      anyByteBelow(word ^ (ones * '"'), 1) |
                                      anyByteBelow(word ^ (ones * '\\'), 1);
        if (special != 0) {
            // The lowest marked byte is the first special one: a borrow only marks bytes above it.
            if constexpr (std::endian::native == std::endian::little) {
                return next + std::countr_zero(special) / 8;
            }
            break;
        }
        next += 8;
    }
    while (next != end && isPlainStringByte(*next)) {
        ++next;
    }
    return next;
}

// What RFC 3629 allows after a lead byte: the range of the second byte (the first continuation
// byte, narrowed against overlong forms, surrogates and code points above U+10FFFF) and how many
// continuation bytes follow. No continuation bytes for a byte that leads nothing.
struct Utf8Lead {
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    int continuations = 0;
};

Utf8Lead utf8Lead(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {0x80, 0xBF, 1};
    }
    if (lead == 0xE0) {
        return {0xA0, 0xBF, 2};
    }
    if (lead == 0xED) {
        return {0x80, 0x9F, 2};
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {0x80, 0xBF, 2};
    }
    if (lead == 0xF0) {
        return {0x90, 0xBF, 3};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {0x80, 0xBF, 3};
    }
    if (lead == 0xF4) {
        return {0x80, 0x8F, 3};
    }
    return {};
}

// A number of the JSON grammar in its parts: the integer digits, the fraction digits and the
// exponent with its sign (each empty when absent), and the whole text.
struct NumberParts {
    std::string_view whole;
    std::string_view integer;
    std::string_view fraction;
    std::string_view exponent;
};

// The exponent's value, held at a bound far beyond any double when longer.
long long exponentValue(std::string_view exponent) {
    constexpr long long kFar = 1'000'000'000'000;
    const bool negative = !exponent.empty() && exponent.front() == '-';
    if (!exponent.empty() && !isDigit(exponent.front())) {
        exponent.remove_prefix(1);
    }
    long long value = 0;
    for (const char digit : exponent) {
        value = std::min(value * 10 + (digit - '0'), kFar);
    }
    return negative ? -value : value;
}

// The power of ten of the first significant digit, none when all digits are zero.
std::optional<long long> leadingPowerOfTen(const NumberParts &number) {
    const long long exponent = exponentValue(number.exponent);
    const std::size_t integerDigit = number.integer.find_first_not_of('0');
    if (integerDigit != std::string_view::npos) {
        return exponent + static_cast<long long>(number.integer.size() - 1 - integerDigit);
    }
    const std::size_t fractionDigit = number.fraction.find_first_not_of('0');
    if (fractionDigit == std::string_view::npos) {
        return std::nullopt;
    }
    return exponent - static_cast<long long>(fractionDigit + 1);
}

// Whether the number rounds to an infinite double, which the library refuses. The largest double
// is about 1.8e308: only a number whose first significant digit stands for 10^308 needs reading.
bool overflowsDouble(const NumberParts &number) {
    if (number.exponent.empty() && number.integer.size() <= 308) {
        return false;
    }
    const std::optional<long long> power = leadingPowerOfTen(number);
    if (!power || *power < 308) {
        return false;
    }
    if (*power > 308) {
        return true;
    }
    double value = 0;
    const auto read = std::from_chars(number.whole.data(), number.whole.data() + number.whole.size(), value);
    return read.ec == std::errc::result_out_of_range || std::isinf(value);
}

} // namespace

bool JsonStringToken::is(std::string_view ascii) const {
    if (!escaped) {
        return raw == ascii;
    }
    std::size_t matched = 0;
    for (std::size_t at = 0; at < raw.size(); ++matched) {
        char decoded = raw[at];
        if (decoded != '\\') {
            ++at;
        } else if (raw[at + 1] != 'u') {
            decoded = simpleEscape(raw[at + 1]);
            at += 2;
        } else {
            // A code point beyond ASCII, a surrogate pair's included, matches no ASCII text.
            const int unit = hexQuad(raw.data() + at + 2);
            if (unit >= 0x80) {
                return false;
            }
            decoded = static_cast<char>(unit);
            at += 6;
        }
        if (matched == ascii.size() || decoded != ascii[matched]) {
            return false;
        }
    }
    return matched == ascii.size();
}

bool JsonCursor::skipByteOrderMark() {
    if (next_ == end_ || *next_ != '\xEF') {
        return true;
    }
    if (end_ - next_ < 3 || next_[1] != '\xBB' || next_[2] != '\xBF') {
        return false;
    }
    next_ += 3;
    return true;
}

bool JsonCursor::string(JsonStringToken &token) {
    if (!take('"')) {
        return false;
    }
    const char *begin = next_;
    bool escaped = false;
    while (true) {
        next_ = skipPlainStringBytes(next_, end_);
        if (next_ == end_) {
            return false;
        }
        if (*next_ == '"') {
            break;
        }
        if (*next_ == '\\') {
            escaped = true;
            if (!escape()) {
                return false;
            }
        } else if (!utf8Sequence()) {
            return false;
        }
    }
    token = {std::string_view(begin, next_ - begin), escaped};
    ++next_;
    return true;
}

// At a backslash: one of the library's escapes, where a high surrogate must be followed by an
// escaped low one and a low one may not stand alone.
bool JsonCursor::escape() {
    if (end_ - next_ < 2) {
        return false;
    }
    const char letter = next_[1];
    next_ += 2;
    if (letter != 'u') {
        return simpleEscape(letter) != '\0';
    }
    const int unit = end_ - next_ >= 4 ? hexQuad(next_) : -1;
    next_ += 4;
    if (unit < 0 || isLowSurrogate(unit)) {
        return false;
    }
    if (!isHighSurrogate(unit)) {
        return true;
    }
    if (end_ - next_ < 6 || next_[0] != '\\' || next_[1] != 'u' || !isLowSurrogate(hexQuad(next_ + 2))) {
        return false;
    }
    next_ += 6;
    return true;
}

// At a byte that is no ASCII character of a string: a well-formed UTF-8 sequence, or a control
// character the library refuses (its lead allows no continuation).
bool JsonCursor::utf8Sequence() {
    const Utf8Lead lead = utf8Lead(static_cast<unsigned char>(*next_));
    if (lead.continuations == 0 || end_ - next_ <= lead.continuations) {
        return false;
    }
    const auto second = static_cast<unsigned char>(next_[1]);
    if (second < lead.low || second > lead.high) {
        return false;
    }
    for (int i = 2; i <= lead.continuations; ++i) {
        const auto continuation = static_cast<unsigned char>(next_[i]);
        if (continuation < 0x80 || continuation > 0xBF) {
            return false;
        }
    }
    next_ += lead.continuations + 1;
    return true;
}

// One or more digits.
bool JsonCursor::digits() {
    const char *begin = next_;
    while (next_ != end_ && isDigit(*next_)) {
        ++next_;
    }
    return next_ != begin;
}

bool JsonCursor::number() {
    skipSpace();
    const char *begin = next_;
    if (next_ != end_ && *next_ == '-') {
        ++next_;
    }
    const char *integer = next_;
    if (next_ != end_ && *next_ == '0') {
        ++next_;
    } else if (!digits()) {
        return false;
    }
    NumberParts parts;
    parts.integer = std::string_view(integer, next_ - integer);
    if (next_ != end_ && *next_ == '.') {
        const char *fraction = ++next_;
        if (!digits()) {
            return false;
        }
        parts.fraction = std::string_view(fraction, next_ - fraction);
    }
    if (next_ != end_ && (*next_ == 'e' || *next_ == 'E')) {
        const char *exponent = ++next_;
        if (next_ != end_ && (*next_ == '+' || *next_ == '-')) {
            ++next_;
        }
        if (!digits()) {
            return false;
        }
        parts.exponent = std::string_view(exponent, next_ - exponent);
    }
    parts.whole = std::string_view(begin, next_ - begin);
    return !overflowsDouble(parts);
}

bool JsonCursor::literal(std::string_view word) {
    skipSpace();
    if (static_cast<std::size_t>(end_ - next_) < word.size() ||
        std::string_view(next_, word.size()) != word) {
        return false;
    }
    next_ += word.size();
    return true;
}

} // namespace quillmarsh
