#pragma once

#include <cstddef>
#include <string_view>

// Strict UTF-8 checking without Qt, shared by the host executable and the IPC server.
namespace quillmarsh {

enum class Utf8Status {
    valid,
    // Valid so far, but the text ends inside a multi-byte character: more bytes may complete it.
    incompleteTail,
    invalid
};

struct Utf8Check {
    Utf8Status status = Utf8Status::valid;
    // Bytes from the start that form whole, valid characters.
    std::size_t completeLength = 0;
};

// Checks bytes as UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
inline Utf8Check checkUtf8(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = at(i);
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return {Utf8Status::invalid, i};
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= bytes.size()) {
                return {Utf8Status::incompleteTail, i};
            }
            const unsigned char next = at(i + k);
            const unsigned char min = k == 1 ? low : 0x80;
            const unsigned char max = k == 1 ? high : 0xBF;
            if (next < min || next > max) {
                return {Utf8Status::invalid, i};
            }
        }
        i += length;
    }
    return {Utf8Status::valid, i};
}

} // namespace quillmarsh
