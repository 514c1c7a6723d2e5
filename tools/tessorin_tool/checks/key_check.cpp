/*
 * Turns one read of the colour-key file into a finding, the usable key if there is one, and the
 * raw values the library got. check_key_file works from the outside in: the entry's status, the
 * fault of the read, a byte-order mark, then the number of fields converted. A read without a
 * fault goes on to key_of, which judges the three values and how they were typed. The first case
 * that matches returns, so the order of the tests decides which reason is reported.
 */
#include "tessorin_tool/checks/key_check.h"

#include "tessorin_tool/picture/colour_key.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tessorin_tool {

namespace {

constexpr const char *kNoKeyText = ": no key, so nothing of the bitmap becomes transparent";

// Enough of the file's start to quote its fields and what follows them.
constexpr std::size_t kQuotedBytes = 1024;

// Clamps both ends to the text, so an offset beyond it gives an empty string where substr would
// throw. White space goes only from the front.
std::string trimmed_start(const std::string &text, std::size_t from, std::size_t to) {
    to = std::min(to, text.size());
    from = std::min(from, to);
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

std::string field_text(const std::string &text, const tsr::KeyScan &f, int i) {
    // A field begins where the one before it ended, so the white space between them is at its
    // front and is dropped: with ends 2, 4 and 7, "ff 0 ff" gives "ff", "0" and "ff".
    const auto from = static_cast<std::size_t>(i == 0 ? 0 : f.end[i - 1]);
    return trimmed_start(text, from, static_cast<std::size_t>(f.end[i]));
}

bool is_two_hex_digits(const std::string &field) {
    return field.size() == 2 && std::isxdigit(static_cast<unsigned char>(field[0])) &&
           std::isxdigit(static_cast<unsigned char>(field[1]));
}

// The hexadecimal digits that directly follow the third field: the library stops reading
// there, so a key typed with more digits than six (ff00ff00, or fff00ff) is read in part.
std::size_t extra_digits(const std::string &text, const tsr::KeyScan &f) {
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

// Leaves `key` empty but keeps `read`, since the overlay check builds its comparison picture from
// library_key and needs the values a request would use.
KeyCheck no_key(const std::string &path, const std::string &why, tsr::ColourKey read = {}) {
    return {{Severity::warning, path, why + kNoKeyText}, std::nullopt, read};
}

KeyCheck key_of(const std::string &path, const std::string &text, const tsr::KeyScan &f) {
    const tsr::ColourKey read{f.value[0], f.value[1], f.value[2]};
    std::string fields;
    bool typed_as_meant = true;
    for (int i = 0; i < 3; ++i) {
        const std::string field = field_text(text, f, i);
        fields += (i == 0 ? "\"" : ", \"") + field + "\"";
        // Only noted here and reported after the loop, so the message can quote all three fields
        // and a value out of range in a later field takes precedence.
        typed_as_meant = typed_as_meant && is_two_hex_digits(field);
        // Must come before the narrowing to uint8_t below, which would turn 256 into 0 and so name
        // a key that pixels can match.
        if (f.value[i] > 255) {
            return no_key(path,
                          "the field \"" + field + "\" reads as " + std::to_string(f.value[i]) +
                              ", which no pixel matches",
                          read);
        }
    }
    const Rgb key{static_cast<uint8_t>(f.value[0]), static_cast<uint8_t>(f.value[1]),
                  static_cast<uint8_t>(f.value[2])};
    if (!typed_as_meant) {
        return {{Severity::warning, path,
                 "gives the key " + hex_colour(key) + ", read from the fields " + fields +
                     "; a field that is not two hexadecimal digits is likely a typing mistake"},
                key,
                read};
    }
    if (const std::size_t extra = extra_digits(text, f); extra != 0) {
        // Each field has exactly two digits by now, so 6 plus the extra ones is the true count: in
        // "ff00ff00" the third field ends at 6 and 2 digits follow, so all 8 are quoted.
        const auto end = static_cast<std::size_t>(f.end[2]) + extra;
        return {{Severity::warning, path,
                 "gives the key " + hex_colour(key) + " from the first six of the " +
                     std::to_string(6 + extra) + " hexadecimal digits \"" +
                     trimmed_start(text, 0, end) + "\"; the library ignores the " +
                     std::to_string(extra) + " after them"},
                key,
                read};
    }
    if (has_strong_chroma(key)) {
        return {{Severity::warning, path,
                 "key " + hex_colour(key) +
                     ": its strong chroma tints every visible pixel that shares a chroma pair "
                     "with a transparent one (import --key auto chooses a grey)"},
                key,
                read};
    }
    return {{Severity::ok, path, "key " + hex_colour(key)}, key, read};
}

} // namespace

KeyCheck check_key_file(const Folder &folder, const FileStatus &status) {
    const std::string path = folder.shown(status.name);
    // Settled before the read, so a link that leads nowhere is a warning with the status's own
    // reason, not the milder note for a missing file.
    if (status.kind == FileStatus::dangling || status.kind == FileStatus::loop) {
        return no_key(path, status.fault);
    }
    char start[kQuotedBytes];
    const tsr::KeyFile file =
        tsr::read_key_file(folder.library_path(status.name).c_str(), start, sizeof start);
    switch (file.fault) {
    case tsr::KeyFault::missing:
        // A note, which check does not count, so a folder without this file keeps its exit status.
        return {{Severity::note, path, std::string("missing") + kNoKeyText}, std::nullopt, {}};
    case tsr::KeyFault::not_regular:
        return no_key(path, status.fault.empty() ? "not a regular file" : status.fault);
    case tsr::KeyFault::unreadable:
        return no_key(path, std::string("cannot be read: ") + std::strerror(file.error));
    case tsr::KeyFault::none:
    case tsr::KeyFault::fields:
        break;
    }
    const std::string text = start; // the library's conversion stops at a NUL byte too
    if (const auto mark = byte_order_mark(text)) {
        return no_key(path, "starts with " + *mark + ", which the library does not skip");
    }
    if (file.fault == tsr::KeyFault::none) {
        return key_of(path, text, file.scan);
    }
    // Also true of a file with white space alone, or with a NUL as its first byte.
    if (trimmed_start(text, 0, text.size()).empty()) {
        return no_key(path, "empty");
    }
    if (file.scan.converted == 0) {
        return no_key(path, "starts with " + shown(text) + ", not with a hexadecimal field");
    }
    return no_key(path, "only " + std::to_string(file.scan.converted) + " of the three fields \"" +
                            tsr::kKeyPattern + "\" convert in " + shown(text));
}

} // namespace tessorin_tool
