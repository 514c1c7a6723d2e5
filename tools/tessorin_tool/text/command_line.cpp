#include "tessorin_tool/text/command_line.h"

#include "tessorin_tool/text/tool_error.h"

#include <algorithm>
#include <charconv>

namespace tessorin_tool {

namespace {

bool is_option(const std::string &word) {
    return word.size() > 2 && word.starts_with("--");
}

// Splits "--name=value" into name and value; "--name" alone has no value yet.
std::pair<std::string, std::optional<std::string>> split_option(const std::string &word) {
    const auto equals = word.find('=');
    if (equals == std::string::npos) {
        return {word, std::nullopt};
    }
    return {word.substr(0, equals), word.substr(equals + 1)};
}

UsageError bad_value(const std::string &option, const std::string &text,
                     const std::string &expected) {
    return UsageError(option + " \"" + text + "\": expected " + expected);
}

// The whole of `text` as a number of type T, or nothing.
template <typename T> std::optional<T> whole_number(std::string_view text, int base = 10) {
    T value{};
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Two unsigned numbers joined by one of `separators`.
std::optional<std::pair<uint32_t, uint32_t>> number_pair(const std::string &text,
                                                         const char *separators) {
    const auto at = text.find_first_of(separators);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const auto first = whole_number<uint32_t>(std::string_view(text).substr(0, at));
    const auto second = whole_number<uint32_t>(std::string_view(text).substr(at + 1));
    if (!first || !second) {
        return std::nullopt;
    }
    return std::pair{*first, *second};
}

bool contains(const std::vector<std::string> &names, const std::string &name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::optional<std::string> Arguments::option(const std::string &name) const {
    const auto found = options.find(name);
    return found == options.end() ? std::nullopt : std::optional(found->second.front());
}

std::vector<std::string> Arguments::values(const std::string &name) const {
    const auto found = options.find(name);
    return found == options.end() ? std::vector<std::string>{} : found->second;
}

bool Arguments::flag(const std::string &name) const {
    return contains(flags, name);
}

Arguments parse_arguments(const std::vector<std::string> &words, const Syntax &syntax) {
    Arguments arguments;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string &word = words[i];
        if (word == "--help" || word == "-h") {
            arguments.help = true;
            continue;
        }
        if (word == "-q" || word == "--quiet" || word == "-v" || word == "--verbose") {
            (word[1] == 'q' || word[2] == 'q' ? arguments.quiet : arguments.verbose) = true;
            continue;
        }
        if (!is_option(word)) {
            arguments.positional.push_back(word);
            continue;
        }
        auto [name, value] = split_option(word);
        if (contains(syntax.flags, name)) {
            if (value) {
                throw UsageError(name + " takes no value");
            }
            if (arguments.flag(name)) {
                throw UsageError(name + " is given twice");
            }
            arguments.flags.push_back(name);
            continue;
        }
        if (!contains(syntax.options, name)) {
            throw UsageError("unknown option " + name);
        }
        if (!value) {
            if (i + 1 == words.size()) {
                throw UsageError(name + " needs a value");
            }
            value = words[++i];
        }
        auto &values = arguments.options[name];
        if (!values.empty() && !contains(syntax.repeatable, name)) {
            throw UsageError(name + " is given twice");
        }
        values.push_back(*value);
    }
    if (arguments.quiet && arguments.verbose) {
        throw UsageError("--quiet and --verbose ask for opposite things");
    }
    return arguments;
}

std::string size_text(uint32_t width, uint32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

Size parse_size(const std::string &option, const std::string &text) {
    const auto pair = number_pair(text, "xX");
    if (!pair || pair->first == 0 || pair->second == 0 || pair->first > kMaxSide ||
        pair->second > kMaxSide) {
        throw bad_value(option, text, "WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxSide));
    }
    return {pair->first, pair->second};
}

Point parse_point(const std::string &option, const std::string &text) {
    const auto pair = number_pair(text, ",");
    if (!pair) {
        throw bad_value(option, text, "Y,X, two unsigned 32-bit numbers");
    }
    return {pair->first, pair->second};
}

uint32_t parse_number(const std::string &option, const std::string &text, uint32_t low,
                      uint32_t high) {
    const auto number = whole_number<uint32_t>(text);
    if (!number || *number < low || *number > high) {
        throw bad_value(option, text,
                        "a number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return *number;
}

int32_t parse_int32(const std::string &option, const std::string &text) {
    const auto number = whole_number<int32_t>(text);
    if (!number) {
        throw bad_value(option, text, "a signed 32-bit number");
    }
    return *number;
}

Rgb parse_colour(const std::string &option, const std::string &text) {
    const auto number =
        text.size() == 6 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos
            ? whole_number<uint32_t>(text, 16)
            : std::nullopt;
    if (!number) {
        throw bad_value(option, text, "RRGGBB, six hexadecimal digits");
    }
    return {static_cast<uint8_t>(*number >> 16), static_cast<uint8_t>(*number >> 8),
            static_cast<uint8_t>(*number)};
}

} // namespace tessorin_tool
