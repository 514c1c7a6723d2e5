// The tool's readers of hostile files: the input as an overlay folder's "pal" and as an
// overlay file, judged as check and info judge them, and as text made safe for a terminal.
// Checks that the safe text holds no control character, line separator or direction
// control and reads back as the input.
#include "require.h"
#include "support/temp_dir.h"

#include "tessorin_tool/checks/key_check.h"
#include "tessorin_tool/folder/overlay_reader.h"
#include "tessorin_tool/text/terminal_text.h"
#include "tessorin_tool/text/tool_error.h"

#include <cstdint>
#include <string>

namespace {

using tessorin_fuzz::require;

// The input again from the escapes of terminal_safe.
std::string unescaped(const std::string &safe) {
    std::string text;
    for (std::size_t at = 0; at < safe.size(); ++at) {
        if (safe[at] != '\\') {
            text += safe[at];
            continue;
        }
        const char kind = safe.at(++at);
        if (kind == 'x') {
            text += static_cast<char>(std::stoi(safe.substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else if (kind == 'u') { // U+2000 to U+FFFF: three bytes of UTF-8
            const auto point =
                static_cast<unsigned>(std::stoi(safe.substr(at + 1, 4), nullptr, 16));
            text += static_cast<char>(0xE0 | point >> 12);
            text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (point & 0x3F));
            at += 4;
        } else {
            text += kind == 'n' ? '\n' : kind == 'r' ? '\r' : kind == 't' ? '\t' : kind;
        }
    }
    return text;
}

void check_terminal_text(const std::string &text) {
    const std::string safe = tessorin_tool::terminal_safe(text);
    for (std::size_t at = 0; at < safe.size(); ++at) {
        const auto byte = static_cast<uint8_t>(safe[at]);
        require(byte >= 0x20 && byte != 0x7F, "a control character in safe text");
        require(
            !(byte == 0xC2 && at + 1 < safe.size() && static_cast<uint8_t>(safe[at + 1]) < 0xA0),
            "a C1 control in safe text");
        // U+2028, U+2029, U+200B-U+200F, U+202A-U+202E, U+2066-U+2069 and U+FEFF
        if (byte == 0xE2 && at + 2 < safe.size()) {
            const auto second = static_cast<uint8_t>(safe[at + 1]);
            const auto third = static_cast<uint8_t>(safe[at + 2]);
            require(!(second == 0x80 &&
                      ((third >= 0x8B && third <= 0x8F) || (third >= 0xA8 && third <= 0xAE))) &&
                        !(second == 0x81 && third >= 0xA6 && third <= 0xA9),
                    "a separator or a direction control in safe text");
        }
        require(!(byte == 0xEF && safe.compare(at, 3, "\xEF\xBB\xBF") == 0),
                "a byte-order mark in safe text");
    }
    require(unescaped(safe) == text, "safe text that does not read back as the input");
}

void check_files(const uint8_t *data, std::size_t size) {
    const tessorin_test::TempDir dir;
    tessorin_test::write_file(dir.file("pal"), {data, data + size});
    tessorin_test::write_file(dir.file("12x8_12x8"), {data, data + size});
    const tessorin_tool::Folder folder(dir.path());
    const tessorin_tool::KeyCheck key = tessorin_tool::check_key_file(folder, folder.status("pal"));
    require(key.key.has_value() ==
                (key.library_key.r < 256 && key.library_key.g < 256 && key.library_key.b < 256),
            "a key that the library does not read");
    check_terminal_text(key.finding.text);
    try {
        const auto file = tessorin_tool::open_overlay(folder.fd(), "12x8_12x8", "overlay");
        if (tessorin_tool::header_fault(file).empty() && file.length == file.expected_length()) {
            require(tessorin_tool::transparent_pixels(file) <=
                        uint64_t{file.width()} * file.height(),
                    "more transparent pixels than pixels");
        }
    } catch (const tessorin_tool::ToolError &) {
        require(size < tsr::kOverlayHeaderBytes, "a readable file refused");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    check_terminal_text(std::string(reinterpret_cast<const char *>(data), size));
    check_files(data, size);
    return 0;
}
