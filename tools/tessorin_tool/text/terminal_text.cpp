#include "tessorin_tool/text/terminal_text.h"

#include <cstdint>
#include <cstdio>

namespace tessorin_tool {

namespace {

// The length of the valid UTF-8 sequence at the start of `text` that encodes a character
// from U+00A0 up, 0 for anything else.
std::size_t printable_sequence(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    // Continuation range of the second byte, and the length, for each lead.
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    std::size_t length = 0;
    if (lead == 0xC2) {
        low = 0xA0; // C2 80 to C2 9F are the C1 controls
        length = 2;
    } else if (lead >= 0xC3 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
        length = 4;
    }
    if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// The code point of a valid sequence of `length` bytes.
uint32_t code_point(std::string_view text, std::size_t length) {
    const auto byte = [&](std::size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(text[i]));
    };
    uint32_t point = byte(0) & (0xFFu >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        point = point << 6 | (byte(i) & 0x3Fu);
    }
    return point;
}

// Characters that print nothing but break lines or reorder text where a log viewer or a
// terminal honours them: the line and paragraph separators, zero-width characters and
// direction marks, the bidirectional embeddings, overrides and isolates, and the byte-order
// mark.
bool invisible_format(uint32_t point) {
    return point == 0x2028 || point == 0x2029 || (point >= 0x200B && point <= 0x200F) ||
           (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069) ||
           point == 0xFEFF;
}

std::string escape_point(uint32_t point) {
    char text[12];
    std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(point));
    return text;
}

std::string escape(uint8_t byte) {
    switch (byte) {
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    case '\\':
        return "\\\\";
    default:
        break;
    }
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", byte);
    return text;
}

} // namespace

std::string terminal_safe(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    while (!text.empty()) {
        const auto byte = static_cast<uint8_t>(text[0]);
        std::size_t length = 1;
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            safe += text[0];
        } else if (byte >= 0x80 && (length = printable_sequence(text)) != 0) {
            const uint32_t point = code_point(text, length);
            safe +=
                invisible_format(point) ? escape_point(point) : std::string(text.substr(0, length));
        } else {
            length = 1;
            safe += escape(byte);
        }
        text.remove_prefix(length);
    }
    return safe;
}

} // namespace tessorin_tool
