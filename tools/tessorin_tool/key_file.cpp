#include "key_file.h"

#include "colour_key.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace tessorin_tool {

namespace {

constexpr const char *kNoKeyText = ": no key, so nothing of the bitmap becomes transparent";

// The three fields as the library converts them, with where each one ends in the text.
struct Fields {
    int converted = 0;
    unsigned value[3] = {};
    int end[3] = {};
};

// The library's pattern, "%02x%02x%02x", with the end of each field noted by %n, which
// neither converts nor consumes anything. The text stops at a NUL byte, where the library's
// conversion stops too.
Fields scan(const std::string &text) {
    Fields f;
    f.converted = std::sscanf(text.c_str(), "%02x%n%02x%n%02x%n", &f.value[0], &f.end[0],
                              &f.value[1], &f.end[1], &f.value[2], &f.end[2]);
    return f;
}

std::string trimmed_start(const std::string &text, std::size_t from, std::size_t to) {
    while (from < to && std::isspace(static_cast<unsigned char>(text[from]))) {
        ++from;
    }
    return text.substr(from, to - from);
}

// The start of the text's first line, as it can be shown.
std::string shown(const std::string &text) {
    std::string start = trimmed_start(text, 0, text.size());
    start = start.substr(0, std::min<std::size_t>(start.find('\n'), 12));
    for (char &c : start) {
        c = std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    }
    return "\"" + start + "\"";
}

std::string field_text(const std::string &text, const Fields &f, int i) {
    const auto from = static_cast<std::size_t>(i == 0 ? 0 : f.end[i - 1]);
    return trimmed_start(text, from, static_cast<std::size_t>(f.end[i]));
}

bool is_two_hex_digits(const std::string &field) {
    return field.size() == 2 && std::isxdigit(static_cast<unsigned char>(field[0])) &&
           std::isxdigit(static_cast<unsigned char>(field[1]));
}

// The hexadecimal digits that directly follow the third field: the library stops reading
// there, so a key typed with more digits than six (ff00ff00, or fff00ff) is read in part.
std::size_t extra_digits(const std::string &text, const Fields &f) {
    std::size_t count = 0;
    for (auto at = static_cast<std::size_t>(f.end[2]);
         at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++at) {
        ++count;
    }
    return count;
}

// A byte-order mark that an editor put at the start; neither white space nor a digit, so
// the library's conversion stops at its first byte.
std::optional<std::string> byte_order_mark(const std::string &text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        return "a UTF-8 byte-order mark (EF BB BF)";
    }
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
        return "a UTF-16 byte-order mark (" + std::string(text[0] == '\xFF' ? "FF FE" : "FE FF") +
               ")";
    }
    return std::nullopt;
}

KeyCheck no_key(const std::string &path, const std::string &why) {
    return {{Severity::warning, path, why + kNoKeyText}, std::nullopt};
}

KeyCheck key_of(const std::string &path, const std::string &text, const Fields &f) {
    std::string fields;
    bool typed_as_meant = true;
    for (int i = 0; i < 3; ++i) {
        const std::string field = field_text(text, f, i);
        fields += (i == 0 ? "\"" : ", \"") + field + "\"";
        typed_as_meant = typed_as_meant && is_two_hex_digits(field);
        if (f.value[i] > 255) {
            return no_key(path, "the field \"" + field + "\" reads as " +
                                    std::to_string(f.value[i]) + ", which no pixel matches");
        }
    }
    const Rgb key{static_cast<uint8_t>(f.value[0]), static_cast<uint8_t>(f.value[1]),
                  static_cast<uint8_t>(f.value[2])};
    if (!typed_as_meant) {
        return {{Severity::warning, path,
                 "gives the key " + hex_colour(key) + ", read from the fields " + fields +
                     "; a field that is not two hexadecimal digits is likely a typing mistake"},
                key};
    }
    if (const std::size_t extra = extra_digits(text, f); extra != 0) {
        const auto end = static_cast<std::size_t>(f.end[2]) + extra;
        return {{Severity::warning, path,
                 "gives the key " + hex_colour(key) + " from the first six of the " +
                     std::to_string(6 + extra) + " hexadecimal digits \"" +
                     trimmed_start(text, 0, end) + "\"; the library ignores the " +
                     std::to_string(extra) + " after them"},
                key};
    }
    if (has_strong_chroma(key)) {
        return {{Severity::warning, path,
                 "key " + hex_colour(key) +
                     ": its strong chroma tints every visible pixel that shares a chroma pair "
                     "with a transparent one (import --key auto chooses a grey)"},
                key};
    }
    return {{Severity::ok, path, "key " + hex_colour(key)}, key};
}

} // namespace

KeyCheck check_key_file(const std::string &path, const FileStatus &status) {
    if (status.kind == FileStatus::missing) {
        return {{Severity::note, path, std::string("missing") + kNoKeyText}, std::nullopt};
    }
    if (status.kind != FileStatus::regular) {
        return no_key(path, status.fault);
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    if (!in.good() && !in.eof()) {
        return no_key(path, "cannot be read");
    }
    if (const auto mark = byte_order_mark(text)) {
        return no_key(path, "starts with " + *mark + ", which the library does not skip");
    }
    const Fields fields = scan(text);
    if (fields.converted == 3) {
        return key_of(path, text, fields);
    }
    if (trimmed_start(text, 0, text.size()).empty()) {
        return no_key(path, "empty");
    }
    if (fields.converted <= 0) {
        return no_key(path, "starts with " + shown(text) + ", not with a hexadecimal field");
    }
    return no_key(path, "only " + std::to_string(fields.converted) +
                            " of the three fields \"%02x%02x%02x\" convert in " + shown(text));
}

} // namespace tessorin_tool
