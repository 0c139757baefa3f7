#include "core/json_text.h"

#include "core/utf8_check.h"

#include <charconv>
#include <string>
#include <string_view>

namespace quillmarsh {

namespace {

using Json = JsonText::Json;

// Writes compact JSON exactly as Json::dump(-1, ' ', false, replace) does, without its
// per-character output calls: ASCII is copied in runs, valid UTF-8 as it is. What this writer does
// not write itself (a floating-point number, binary, a string that is not valid UTF-8), the
// library writes.
class CompactWriter {
public:
    explicit CompactWriter(std::string &out) : out_(out) {}

    void write(const Json &value) {
        switch (value.type()) {
        case Json::value_t::null:
            out_ += "null";
            break;
        case Json::value_t::boolean:
            out_ += value.get<bool>() ? "true" : "false";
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
            writeObject(value);
            break;
        case Json::value_t::array:
            writeArray(value);
            break;
        default:
            out_ += library(value);
            break;
        }
    }

private:
    static std::string library(const Json &value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

    template <typename Number> void writeNumber(Number number) {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, number);
        out_.append(digits, written.ptr);
    }

    void writeObject(const Json &object) {
        out_ += '{';
        bool first = true;
        for (const auto &[key, member] : object.items()) {
            if (!first) {
                out_ += ',';
            }
            first = false;
            writeString(key);
            out_ += ':';
            write(member);
        }
        out_ += '}';
    }

    void writeArray(const Json &array) {
        out_ += '[';
        bool first = true;
        for (const Json &element : array) {
            if (!first) {
                out_ += ',';
            }
            first = false;
            write(element);
        }
        out_ += ']';
    }

    void writeString(std::string_view text) {
        if (!isAsciiOnly(text) && checkUtf8(text).status != Utf8Status::valid) {
            out_ += library(Json(std::string(text)));
            return;
        }
        out_ += '"';
        size_t run = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte >= 0x20 && byte != '"' && byte != '\\') {
                continue;
            }
            out_.append(text.data() + run, i - run);
            writeEscape(byte);
            run = i + 1;
        }
        out_.append(text.data() + run, text.size() - run);
        out_ += '"';
    }

    void writeEscape(unsigned char byte) {
        static constexpr char kHex[] = "0123456789abcdef";
        switch (byte) {
        case '"':
            out_ += "\\\"";
            return;
        case '\\':
            out_ += "\\\\";
            return;
        case '\b':
            out_ += "\\b";
            return;
        case '\t':
            out_ += "\\t";
            return;
        case '\n':
            out_ += "\\n";
            return;
        case '\f':
            out_ += "\\f";
            return;
        case '\r':
            out_ += "\\r";
            return;
        default:
            out_ += "\\u00";
            out_ += kHex[byte >> 4];
            out_ += kHex[byte & 0xF];
        }
    }

    static bool isAsciiOnly(std::string_view text) {
        for (const char c : text) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                return false;
            }
        }
        return true;
    }

    std::string &out_;
};

} // namespace

JsonText::JsonText(const Json &value) {
    // Never throws: a text that is not valid UTF-8 is written with replacement characters. Each
    // thread writes into one buffer that keeps its room, so a text grows without reallocations.
    thread_local std::string written;
    written.clear();
    CompactWriter(written).write(value);
    text_ = QByteArray(written.data(), qsizetype(written.size()));
    constexpr size_t kKeptRoom = size_t(1) << 20;
    if (written.capacity() > kKeptRoom) {
        // A rare large text does not keep its room for the life of the thread.
        std::string().swap(written);
    }
}

JsonText JsonText::ofWritten(QByteArray text) {
    return JsonText(std::move(text));
}

JsonText::Json JsonText::read() const {
    return Json::parse(text_.cbegin(), text_.cend());
}

} // namespace quillmarsh
