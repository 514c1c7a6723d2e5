// The command line of one command, split as the C library's getopt_long splits it: its
// positional arguments, its "--name value" options, its "--name" flags, their one-letter
// forms, and the values they carry (sizes, points, numbers, colours).
#ifndef TESSORIN_TOOL_COMMAND_LINE_H
#define TESSORIN_TOOL_COMMAND_LINE_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessorin_tool {

// The options a command knows.
struct Syntax {
    std::vector<std::string> options{};    // each takes a value
    std::vector<std::string> repeatable{}; // options that may be given more than once
    std::vector<std::string> flags{};      // options without a value
    // One-letter forms of options and flags: {'t', "--target"} lets "-t WxH" stand for
    // "--target WxH".
    std::vector<std::pair<char, std::string>> letters{};
};

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::vector<std::string>> options; // "--target" -> {"1280x720"}
    std::vector<std::string> flags;
    bool help = false;
    bool quiet = false;   // -q, --quiet
    bool verbose = false; // -v, --verbose

    // The value of an option given at most once.
    std::optional<std::string> option(const std::string &name) const;
    // Every value of a repeatable option, in the order given.
    std::vector<std::string> values(const std::string &name) const;
    bool flag(const std::string &name) const;
};

// Splits the words after the command's name with getopt_long, in the order given: an
// option takes a value as "--name value", "--name=value", "-l value" or "-lvalue"; one-letter
// flags cluster ("-qf"); a unique abbreviation of a long name stands for it; "--" ends the
// options and "-" is an argument. An option outside `syntax` (named as written), an
// ambiguous abbreviation, a missing value, a value given to a flag, or an option or flag
// given twice that is not repeatable is a UsageError. "-h" ("--help") sets `help`; "-q"
// ("--quiet") and "-v" ("--verbose"), which every command knows, set `quiet` and `verbose`.
Arguments parse_arguments(const std::vector<std::string> &words, const Syntax &syntax);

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

// "WIDTH x HEIGHT", as the tool prints sizes.
std::string size_text(uint32_t width, uint32_t height);

// "WIDTHxHEIGHT" (or "WIDTHXHEIGHT"), each from 1 to kMaxSide; `option` names the option
// in errors.
Size parse_size(const std::string &option, const std::string &text);
// "Y,X", two unsigned 32-bit numbers.
Point parse_point(const std::string &option, const std::string &text);
// A decimal number from `low` to `high`.
uint32_t parse_number(const std::string &option, const std::string &text, uint32_t low,
                      uint32_t high);
// A signed 32-bit decimal number.
int32_t parse_int32(const std::string &option, const std::string &text);
// "RRGGBB", six hexadecimal digits.
Rgb parse_colour(const std::string &option, const std::string &text);

} // namespace tessorin_tool

#endif
