// The command line of one command: its positional arguments, its "--name value" options
// and the values they carry (sizes, points, numbers, colours).
#ifndef TESSORIN_TOOL_COMMAND_LINE_H
#define TESSORIN_TOOL_COMMAND_LINE_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessorin_tool {

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options; // "--target" -> "1280x720"
    bool help = false;

    std::optional<std::string> option(const std::string &name) const;
};

// Splits argv into positional arguments and options. Every option takes a value, given as
// "--name value" or "--name=value"; an option outside `known`, a missing value or an option
// given twice is a UsageError. "--help" (or "-h") anywhere sets `help`.
Arguments parse_arguments(const std::vector<std::string> &words,
                          const std::vector<std::string> &known);

struct Size {
    uint32_t width;
    uint32_t height;
};

struct Point {
    uint32_t y;
    uint32_t x;
};

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &) const = default;
};

// The largest width or height the tool asks for: well above any display, small enough
// that a picture of that size fits in memory.
constexpr uint32_t kMaxSide = 16384;

// "WIDTHxHEIGHT", each from 1 to kMaxSide; `option` names the option in errors.
Size parse_size(const std::string &option, const std::string &text);
// "Y,X", two unsigned 32-bit numbers.
Point parse_point(const std::string &option, const std::string &text);
// A signed 32-bit decimal number.
int32_t parse_int32(const std::string &option, const std::string &text);
// "RRGGBB", six hexadecimal digits.
Rgb parse_colour(const std::string &option, const std::string &text);

} // namespace tessorin_tool

#endif
