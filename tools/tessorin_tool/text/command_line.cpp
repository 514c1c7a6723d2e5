/*
 * Turns the words of a command line into an Arguments, and the text of single options into
 * numbers, sizes, points and colours. parse_arguments builds an OptionTable from the command's
 * syntax, lets getopt_long walk the words, and passes each result to the positional list, to
 * record or to refusal. Bad input ends in a UsageError. getopt_long keeps its state in
 * process-wide variables, so two threads must not parse at the same time.
 */
#include "tessorin_tool/text/command_line.h"

#include "tessorin_tool/text/tool_error.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>

namespace tessorin_tool {

namespace {

UsageError bad_value(const std::string &option, const std::string &text,
                     const std::string &expected) {
    return UsageError(option + " \"" + text + "\": expected " + expected);
}

// The whole of `text` as a number of type T, or nothing.
template <typename T> std::optional<T> whole_number(std::string_view text, int base = 10) {
    // from_chars skips no blanks and takes no plus sign, and it accepts a minus only for signed
    // types. A value too large for T sets the error, and "12x" fails because parsing stops before
    // the end.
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
    // Splits at the first separator only: "1920x1080" gives 1920 and 1080, while "1x2x3" leaves
    // "2x3", which is no number. A missing half is an empty text and fails too.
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
    // record stores a value in the same call that creates an entry, so the list found here is not
    // empty.
    return found == options.end() ? std::nullopt : std::optional(found->second.front());
}

std::vector<std::string> Arguments::values(const std::string &name) const {
    const auto found = options.find(name);
    return found == options.end() ? std::vector<std::string>{} : found->second;
}

bool Arguments::flag(const std::string &name) const {
    return contains(flags, name);
}

namespace {

// The option table that getopt_long reads, built from a command's syntax. Each option's
// code is its letter, or 256 and up for one without.
class OptionTable {
  public:
    explicit OptionTable(const Syntax &syntax) {
        add("--help", false, 'h');
        add("--quiet", false, 'q');
        add("--verbose", false, 'v');
        for (const std::string &name : syntax.options) {
            add(name, true, letter_of(syntax, name));
        }
        for (const std::string &name : syntax.flags) {
            add(name, false, letter_of(syntax, name));
        }
        // getopt_long gets no length for the table and stops at this entry of zeros.
        table_.push_back({nullptr, 0, nullptr, 0});
    }

    // "-" returns arguments in order, whatever POSIXLY_CORRECT says; ":" reports a missing
    // value apart from an unknown option, and silences getopt's own messages.
    const char *letters() const { return letters_.c_str(); }
    const option *table() const { return table_.data(); }
    const std::string &name(int code) const { return names_.at(code); }
    bool known(int code) const { return names_.count(code) != 0; }

    // The long names that `word` ("--ab" or "--ab=value") abbreviates.
    std::vector<std::string> matches(const std::string &word) const {
        // Without "=" find returns npos, and substr then keeps the whole word.
        const std::string prefix = word.substr(0, word.find('='));
        std::vector<std::string> found;
        for (const auto &[code, name] : names_) {
            if (name.starts_with(prefix)) {
                found.push_back(name);
            }
        }
        return found;
    }

  private:
    static int letter_of(const Syntax &syntax, const std::string &name) {
        for (const auto &[letter, long_name] : syntax.letters) {
            if (long_name == name) {
                return letter;
            }
        }
        return 0;
    }

    void add(const std::string &name, bool takes_value, int letter) {
        // Codes from 256 up cannot collide with a letter, and the growing table makes each one
        // different. The three built-in options come first, so a letterless option right after
        // them gets 259.
        const int code = letter != 0 ? letter : 256 + static_cast<int>(table_.size());
        names_[code] = name;
        if (letter != 0) {
            letters_ += static_cast<char>(letter);
            // A colon after a letter tells getopt_long that the short form takes a value.
            letters_ += takes_value ? ":" : "";
        }
        // The names live in names_, whose nodes do not move.
        table_.push_back({names_[code].c_str() + 2, takes_value ? required_argument : no_argument,
                          nullptr, code});
    }

    std::string letters_ = "-:";
    // The entries of table_ point into these strings, so a copied OptionTable would still refer to
    // the original's names.
    std::map<int, std::string> names_;
    std::vector<option> table_;
};

// Why getopt_long returned '?' for `word`, the word it stopped at.
UsageError refusal(const OptionTable &options, int code, const std::string &word) {
    // getopt_long leaves a known option's code when a value was given to an option that takes
    // none, the letter itself for an unknown short option, and 0 for a long name that is unknown
    // or ambiguous.
    if (code != 0 && options.known(code)) {
        return UsageError(options.name(code) + " takes no value");
    }
    if (code != 0) {
        return UsageError(std::string("unknown option -") + static_cast<char>(code));
    }
    const std::vector<std::string> found =
        word.starts_with("--") ? options.matches(word) : std::vector<std::string>{};
    if (found.size() > 1) {
        std::string names = found[0];
        for (std::size_t i = 1; i < found.size(); ++i) {
            // Three matches are joined as "first, second or third".
            names += (i + 1 == found.size() ? " or " : ", ") + found[i];
        }
        return UsageError(word.substr(0, word.find('=')) + " is ambiguous: " + names);
    }
    return UsageError("unknown option " + word.substr(0, word.find('=')));
}

// The word at getopt's index `i`, which counts from 1 for the first word of the command.
std::string texts_at(const std::vector<char *> &argv, int i) {
    return argv.at(static_cast<std::size_t>(i));
}

void record(Arguments &arguments, const Syntax &syntax, const std::string &name,
            const char *value) {
    // These three are plain switches, so repeating them is no error, unlike the flags and options
    // below.
    if (name == "--help" || name == "--quiet" || name == "--verbose") {
        (name == "--help"    ? arguments.help
         : name == "--quiet" ? arguments.quiet
                             : arguments.verbose) = true;
        return;
    }
    // getopt_long leaves no value for an option declared without one, which marks it as a flag.
    if (value == nullptr) {
        if (arguments.flag(name)) {
            throw UsageError(name + " is given twice");
        }
        arguments.flags.push_back(name);
        return;
    }
    // Creates an empty list on first use, so a list with something in it means the option was
    // given before.
    auto &values = arguments.options[name];
    if (!values.empty() && !contains(syntax.repeatable, name)) {
        throw UsageError(name + " is given twice");
    }
    values.emplace_back(value);
}

} // namespace

Arguments parse_arguments(const std::vector<std::string> &words, const Syntax &syntax) {
    const OptionTable options(syntax);
    // getopt_long reorders the pointers, never the strings, which live in `texts`.
    std::vector<std::string> texts = {"tessorin-tool"};
    // All texts are in place before pointers to them are taken; adding more later could move the
    // strings.
    texts.insert(texts.end(), words.begin(), words.end());
    std::vector<char *> argv;
    for (std::string &text : texts) {
        argv.push_back(text.data());
    }
    // The list ends with a null pointer, as the argv of main does, and argc does not count it.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(texts.size());

    Arguments arguments;
    // In glibc 0 rather than 1 makes getopt_long start over completely, dropping what an earlier
    // parse left behind.
    optind = 0; // a fresh scan
    opterr = 0;
    for (;;) {
        const int code =
            getopt_long(argc, argv.data(), options.letters(), options.table(), nullptr);
        if (code == -1) {
            break;
        }
        // The leading "-" in the letters makes each plain word come back as code 1, so options may
        // follow positional words.
        if (code == 1) {
            arguments.positional.emplace_back(optarg);
        } else if (code == '?') {
            // refusal looks at the word only when optopt is 0, the case of a long option, and then
            // optind has just moved past it.
            throw refusal(options, optopt, texts_at(argv, optind - 1));
        } else if (code == ':') {
            // optopt holds the option's code, so the message gives the long name even if the
            // letter was typed.
            throw UsageError(options.name(optopt) + " needs a value");
        } else {
            record(arguments, syntax, options.name(code), optarg);
        }
    }
    // What follows "--" is arguments, whatever it looks like.
    for (int i = optind; i < argc; ++i) {
        arguments.positional.emplace_back(texts_at(argv, i));
    }
    // Checked after the scan, so the order of the two does not matter.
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
    // Either case of the separator is accepted, and a zero side is refused along with one that is
    // too long.
    if (!pair || pair->first == 0 || pair->second == 0 || pair->first > kMaxSide ||
        pair->second > kMaxSide) {
        throw bad_value(option, text, "WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxSide));
    }
    return {pair->first, pair->second};
}

Point parse_point(const std::string &option, const std::string &text) {
    // The order is Y first, the reverse of a size, where the horizontal measure leads. No range is
    // checked beyond 32 bits.
    const auto pair = number_pair(text, ",");
    if (!pair) {
        throw bad_value(option, text, "Y,X, two unsigned 32-bit numbers");
    }
    return {pair->first, pair->second};
}

uint32_t parse_number(const std::string &option, const std::string &text, uint32_t low,
                      uint32_t high) {
    const auto number = whole_number<uint32_t>(text);
    // Both limits are inclusive.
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
    // The length is checked first because a shorter text such as "fff" would otherwise parse as a
    // number.
    const auto number =
        text.size() == 6 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos
            ? whole_number<uint32_t>(text, 16)
            : std::nullopt;
    if (!number) {
        throw bad_value(option, text, "RRGGBB, six hexadecimal digits");
    }
    // Each cast keeps the lowest eight bits: ff8000 gives 255, then 128 from ff80, then 0.
    return {static_cast<uint8_t>(*number >> 16), static_cast<uint8_t>(*number >> 8),
            static_cast<uint8_t>(*number)};
}

} // namespace tessorin_tool
