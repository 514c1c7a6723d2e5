// info: what an overlay file's header says, and whether the file agrees with it.
#include "folder/overlay_folder.h"
#include "tessorin_tool/commands/command.h"
#include "tessorin_tool/folder/overlay_reader.h"
#include "tessorin_tool/text/messages.h"
#include "tessorin_tool/text/terminal_text.h"
#include "tessorin_tool/text/tool_error.h"

#include <cctype>
#include <cstdio>
#include <iostream>

namespace tessorin_tool {

namespace {

// The magic as text, with bytes that are not printable shown as \xNN.
std::string printable(const uint8_t *bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        // isprint needs a value that fits an unsigned char, which uint8_t guarantees; a negative
        // plain char would be undefined behaviour. The bytes 54 00 come out as T\x00.
        if (std::isprint(bytes[i])) {
            text += static_cast<char>(bytes[i]);
        } else {
            // An escape takes four characters and the terminating null, so it fits.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", bytes[i]);
            text += escape;
        }
    }
    return text;
}

// Always gives two digits, so the byte 10 is shown as 0A.
std::string printable_hex(uint8_t byte) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

void print_header(const OverlayFile &file) {
    // The header bytes are widened to int for printing, because a stream would write a uint8_t as
    // a character.
    const auto &h = file.header;
    std::cout << "file         " << terminal_safe(file.path) << "\n"
              << "magic        " << printable(h.data(), 4) << "\n"
              << "constants    " << int{h[4]} << ", " << int{h[5]} << " (bytes 4, 5); "
              << printable_hex(h[10]) << " " << printable_hex(h[11]) << ", " << int{h[12]}
              << " (bytes 10 to 12)\n"
              << "size         " << file.width() << " x " << file.height() << " pixels\n";
}

// Prints what it found before check_overlay judges it, so that a faulty file still shows its
// fields. The function itself returns only 0; any other outcome leaves as an exception, which the
// dispatcher turns into a status.
int run_info(const Arguments &arguments) {
    trace("reading", arguments.positional[0]);
    const OverlayFile file = open_overlay(arguments.positional[0]);
    print_header(file);
    const std::string fault = header_fault(file);
    // The length follows from the size in the header: a file of 4 x 3 pixels should have the
    // header bytes plus 2 x 4 x 3 = 24.
    std::cout << "header       " << (fault.empty() ? "as expected" : fault) << "\n"
              << "length       " << file.length << " bytes; " << kOverlayHeaderBytes << " + 2 x "
              << file.width() << " x " << file.height() << " = " << file.expected_length() << ": "
              << (file.length == file.expected_length() ? "matches" : "does not match") << "\n";
    // Must stay ahead of the pixel count, which makes sense only for a file whose length and
    // header agree.
    check_overlay(file);
    std::cout << "transparent  " << transparent_pixels(file) << " of "
              << uint64_t{file.width()} * file.height() << " pixels (luma 255)\n";
    return 0;
}

} // namespace

const Command &info_command() {
    // The description is assembled when first asked for, so the header size in the help text
    // follows the constant. The empty braces mean that info has no options of its own.
    static const Command command{
        "info",
        "info OVERLAY",
        "Prints the header fields of the overlay file OVERLAY, whether the header holds\n"
        "the expected constants, whether the file's length matches " +
            std::to_string(tsr::kOverlayHeaderBytes) +
            " + 2 x W x H, and\n"
            "how many pixels are transparent.\n",
        "Exit status: 0 when the header and the length are as expected, 1 when anything\n"
        "does not match or the file cannot be read, 2 for a command line that cannot be\n"
        "understood.\n",
        1,
        {},
        run_info};
    return command;
}

} // namespace tessorin_tool
