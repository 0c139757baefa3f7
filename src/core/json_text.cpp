#include "core/json_text.h"

#include "core/utf8_check.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmarsh {

namespace {

using Json = JsonText::Json;

// Marks a binary value of a tree as text already written (JsonText::embedded).
constexpr std::uint64_t kWrittenSubtype = 0x4a54;

std::string_view writtenBytes(const Json::binary_t &binary) {
    return std::string_view(reinterpret_cast<const char *>(binary.data()), binary.size());
}

// The bytes written so far, in a buffer that only grows: each character is one store, where a
// std::string would call into the library for every one.
class WrittenBytes {
public:
    // Writes at room[size] on, and keeps size up to date.
    WrittenBytes(std::vector<char> &room, size_t &size) : room_(room), size_(size) {}

    void put(char c) {
        if (size_ == room_.size()) {
            grow(1);
        }
        room_[size_++] = c;
    }
    void put(std::string_view text) {
        if (room_.size() - size_ < text.size()) {
            grow(text.size());
        }
        std::memcpy(room_.data() + size_, text.data(), text.size());
        size_ += text.size();
    }
    // Room for the next count bytes, written by the caller.
    char *claim(size_t count) {
        if (room_.size() - size_ < count) {
            grow(count);
        }
        char *at = room_.data() + size_;
        size_ += count;
        return at;
    }
    // The last count bytes claimed, unwritten after all.
    void giveBack(size_t count) { size_ -= count; }
    QByteArray bytes() const { return QByteArray(room_.data(), qsizetype(size_)); }

private:
    void grow(size_t atLeast) { room_.resize(std::max(room_.size() * 2, size_ + atLeast + 256)); }

    std::vector<char> &room_;
    size_t &size_;
};

// Whether any of the eight bytes is not ASCII, a control character, '"' or '\\': a byte the
// writer must look at. Exact for the word as a whole (the tests below hold for ASCII bytes).
bool needsLook(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const auto hasZeroByte = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHighs) != 0; };
    const bool hasControl = ((word - kOnes * 0x20) & ~word & kHighs) != 0;
    return (word & kHighs) != 0 || hasControl || hasZeroByte(word ^ (kOnes * '"')) ||
           hasZeroByte(word ^ (kOnes * '\\'));
}

bool isPlainByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

// How many leading bytes are written as they are: printable ASCII other than '"' and '\\'.
// Eight bytes at a time, since most texts (paths, names, keys) are nothing else.
size_t plainPrefixLength(std::string_view text) {
    size_t i = 0;
    for (std::uint64_t word = 0; i + sizeof word <= text.size(); i += sizeof word) {
        std::memcpy(&word, text.data() + i, sizeof word);
        if (needsLook(word)) {
            break;
        }
    }
    while (i < text.size() && isPlainByte(text[i])) {
        ++i;
    }
    return i;
}

// The same for four UTF-16 units: whether any is not ASCII, a control character, '"' or '\\'.
bool unitsNeedLook(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0001000100010001ULL;
    constexpr std::uint64_t kHighs = 0x8000800080008000ULL;
    constexpr std::uint64_t kAboveAscii = 0xff80ff80ff80ff80ULL;
    const auto hasZeroUnit = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHighs) != 0; };
    const bool hasControl = ((word - kOnes * 0x20) & ~word & kHighs) != 0;
    return (word & kAboveAscii) != 0 || hasControl || hasZeroUnit(word ^ (kOnes * '"')) ||
           hasZeroUnit(word ^ (kOnes * '\\'));
}

#if defined(__SSE2__)
// Narrows the units eight at a time for as long as they are plain; answers how many it narrowed.
size_t narrowPlainEights(const char16_t *units, size_t length, char *out) {
    const __m128i belowPlain = _mm_set1_epi16(0x20);
    const __m128i lastAscii = _mm_set1_epi16(0x7f);
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\');
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        // Nonzero in a unit above ASCII or below a space (saturating differences).
        const __m128i outside = _mm_or_si128(_mm_subs_epu16(eight, lastAscii), _mm_subs_epu16(belowPlain, eight));
        const __m128i plain = _mm_cmpeq_epi16(outside, _mm_setzero_si128());
        const __m128i escaped = _mm_or_si128(_mm_cmpeq_epi16(eight, quote), _mm_cmpeq_epi16(eight, backslash));
        if (_mm_movemask_epi8(_mm_andnot_si128(escaped, plain)) != 0xffff) {
            break;
        }
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(eight, eight));
    }
    return i;
}
#endif

// Copies a text of printable ASCII with nothing to escape into out, a byte for each unit, eight
// or four units at a time; false where a unit is anything else (out then holds a part).
bool narrowPlain(const char16_t *units, size_t length, char *out) {
    static_assert(std::endian::native == std::endian::little, "units are narrowed as little-endian words");
    size_t i = 0;
#if defined(__SSE2__)
    i = narrowPlainEights(units, length, out);
#endif
    for (std::uint64_t word = 0; i + 4 <= length; i += 4) {
        std::memcpy(&word, units + i, sizeof word);
        if (unitsNeedLook(word)) {
            return false;
        }
        const auto bytes = static_cast<std::uint32_t>((word & 0xff) | ((word >> 8) & 0xff00) | ((word >> 16) & 0xff0000) |
                                                      ((word >> 24) & 0xff000000));
        std::memcpy(out + i, &bytes, sizeof bytes);
    }
    for (; i < length; ++i) {
        if (units[i] >= 0x80 || !isPlainByte(char(units[i]))) {
            return false;
        }
        out[i] = char(units[i]);
    }
    return true;
}

// Writes compact JSON exactly as Json::dump(-1, ' ', false, replace) does, without its
// per-character output calls: ASCII is copied in runs, valid UTF-8 as it is. What this writer does
// not write itself (a floating-point number, binary, a string that is not valid UTF-8), the
// library writes.
class CompactWriter {
public:
    explicit CompactWriter(WrittenBytes &out) : out_(out) {}

    void write(const Json &value) {
        switch (value.type()) {
        case Json::value_t::null:
            out_.put("null");
            break;
        case Json::value_t::boolean:
            out_.put(value.get<bool>() ? "true" : "false");
            break;
        case Json::value_t::number_integer:
            writeNumber(value.get<Json::number_integer_t>());
            break;
        case Json::value_t::number_unsigned:
            writeNumber(value.get<Json::number_unsigned_t>());
            break;
        case Json::value_t::string:
            writeString(value.get_ref<const Json::string_t &>());
            break;
        case Json::value_t::object:
            writeObject(value.get_ref<const Json::object_t &>());
            break;
        case Json::value_t::array:
            writeArray(value.get_ref<const Json::array_t &>());
            break;
        case Json::value_t::binary:
            writeBinary(value);
            break;
        default:
            out_.put(library(value));
            break;
        }
    }

    // A text as the string value it is: printable ASCII with nothing to escape is narrowed
    // straight into the room, anything else written from its UTF-8.
    void writeString(const QString &text) {
        const auto *units = reinterpret_cast<const char16_t *>(text.constData());
        const size_t length = size_t(text.size());
        char *at = out_.claim(length + 2);
        if (narrowPlain(units, length, at + 1)) {
            at[0] = '"';
            at[length + 1] = '"';
            return;
        }
        out_.giveBack(length + 2);
        const QByteArray utf8 = text.toUtf8();
        writeString(std::string_view(utf8.constData(), size_t(utf8.size())));
    }

    void writeString(std::string_view text) {
        if (plainPrefixLength(text) == text.size()) {
            out_.put('"');
            out_.put(text);
            out_.put('"');
            return;
        }
        bool ascii = true;
        for (const char c : text) {
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        }
        if (!ascii && checkUtf8(text).status != Utf8Status::valid) {
            out_.put(library(Json(std::string(text))));
            return;
        }
        out_.put('"');
        size_t run = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte >= 0x20 && byte != '"' && byte != '\\') {
                continue;
            }
            out_.put(text.substr(run, i - run));
            writeEscape(byte);
            run = i + 1;
        }
        out_.put(text.substr(run));
        out_.put('"');
    }

    template <typename Number> void writeNumber(Number number) {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, number);
        out_.put(std::string_view(digits, size_t(written.ptr - digits)));
    }

private:
    static std::string library(const Json &value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

    void writeBinary(const Json &value) {
        const Json::binary_t &binary = value.get_binary();
        if (binary.has_subtype() && binary.subtype() == kWrittenSubtype) {
            out_.put(writtenBytes(binary));
        } else {
            out_.put(library(value));
        }
    }

    void writeObject(const Json::object_t &object) {
        out_.put('{');
        bool first = true;
        for (const auto &[key, member] : object) {
            if (!first) {
                out_.put(',');
            }
            first = false;
            writeString(key);
            out_.put(':');
            write(member);
        }
        out_.put('}');
    }

    void writeArray(const Json::array_t &array) {
        out_.put('[');
        bool first = true;
        for (const Json &element : array) {
            if (!first) {
                out_.put(',');
            }
            first = false;
            write(element);
        }
        out_.put(']');
    }

    void writeEscape(unsigned char byte) {
        static constexpr char kHex[] = "0123456789abcdef";
        switch (byte) {
        case '"':
            out_.put("\\\"");
            return;
        case '\\':
            out_.put("\\\\");
            return;
        case '\b':
            out_.put("\\b");
            return;
        case '\t':
            out_.put("\\t");
            return;
        case '\n':
            out_.put("\\n");
            return;
        case '\f':
            out_.put("\\f");
            return;
        case '\r':
            out_.put("\\r");
            return;
        default:
            out_.put("\\u00");
            out_.put(kHex[byte >> 4]);
            out_.put(kHex[byte & 0xF]);
        }
    }

    WrittenBytes &out_;
};

} // namespace

JsonText::JsonText(const Json &value) {
    // Never throws: a text that is not valid UTF-8 is written with replacement characters. Each
    // thread writes into one buffer that keeps its room, so a text grows without reallocations.
    thread_local std::vector<char> room;
    size_t size = 0;
    WrittenBytes written(room, size);
    CompactWriter(written).write(value);
    text_ = written.bytes();
    constexpr size_t kKeptRoom = size_t(1) << 20;
    if (room.size() > kKeptRoom) {
        // A rare large text does not keep its room for the life of the thread.
        std::vector<char>().swap(room);
    }
}

JsonText JsonText::ofWritten(QByteArray text) {
    return JsonText(std::move(text));
}

JsonText::Json JsonText::embedded(const JsonText &written) {
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(written.text_.constData());
    return Json::binary(Json::binary_t::container_type(bytes, bytes + written.text_.size()), kWrittenSubtype);
}

JsonText::Json JsonText::read() const {
    return Json::parse(text_.cbegin(), text_.cend());
}

JsonText JsonText::array(const std::vector<JsonText> &elements) {
    qsizetype size = 2 + qsizetype(elements.size());
    for (const JsonText &element : elements) {
        size += element.text_.size();
    }
    QByteArray text;
    text.reserve(size);
    text.append('[');
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i > 0) {
            text.append(',');
        }
        text.append(elements[i].text_);
    }
    return JsonText(text.append(']'));
}

JsonObjectText::JsonObjectText() {
    constexpr size_t kRoom = 512;
    room_.resize(kRoom);
    room_[size_++] = '{';
}

void JsonObjectText::putKey(std::string_view key) {
    Q_ASSERT(plainPrefixLength(key) == key.size());
    const bool first = size_ == 1;
    char *at = WrittenBytes(room_, size_).claim(key.size() + (first ? 3 : 4));
    if (!first) {
        *at++ = ',';
    }
    *at++ = '"';
    std::memcpy(at, key.data(), key.size());
    at[key.size()] = '"';
    at[key.size() + 1] = ':';
}

void JsonObjectText::put(std::string_view key, bool value) {
    putKey(key);
    WrittenBytes(room_, size_).put(value ? "true" : "false");
}

void JsonObjectText::put(std::string_view key, std::int64_t value) {
    putKey(key);
    WrittenBytes out(room_, size_);
    CompactWriter(out).writeNumber(value);
}

void JsonObjectText::put(std::string_view key, const QString &value) {
    putKey(key);
    WrittenBytes out(room_, size_);
    CompactWriter(out).writeString(value);
}

void JsonObjectText::put(std::string_view key, const QStringList &values) {
    putKey(key);
    WrittenBytes out(room_, size_);
    out.put('[');
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out.put(',');
        }
        CompactWriter(out).writeString(values[i]);
    }
    out.put(']');
}

void JsonObjectText::put(std::string_view key, const Json &value) {
    putKey(key);
    WrittenBytes out(room_, size_);
    CompactWriter(out).write(value);
}

void JsonObjectText::put(std::string_view key, const JsonText &written) {
    putKey(key);
    WrittenBytes(room_, size_).put(std::string_view(written.text().constData(), size_t(written.text().size())));
}

JsonText JsonObjectText::finish() && {
    WrittenBytes out(room_, size_);
    out.put('}');
    return JsonText::ofWritten(out.bytes());
}

} // namespace quillmarsh
