/*
 * Recognises names in an overlay folder by consuming them from the front, piece by piece. The
 * small take functions shorten the view they are given on success, and a name counts only if
 * nothing is left over at the end. Both kinds of temporary name are recognised by cutting out the
 * overlay name inside and parsing it the same way.
 */
#include "overlay_folder.h"

#include "overlay_file/temp_name.h"

#include <charconv>

namespace tessorin_tool {

namespace {

// Reads a decimal number at the front of `text` and drops it from there.
std::optional<uint32_t> take_number(std::string_view &text) {
    // A sign or an empty text fails in from_chars, as does a number beyond 32 bits such as
    // 4294967296. "0" passes but "08" does not, so each number has a single spelling. On failure
    // `text` is left as it was.
    uint32_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const std::size_t length = static_cast<std::size_t>(stop - text.data());
    if (error != std::errc() || (length > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    text.remove_prefix(length);
    return value;
}

bool take_char(std::string_view &text, char c) {
    if (text.empty() || text[0] != c) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

// On failure the view may already have lost its width, so a caller has to give up and not try
// another reading.
std::optional<Size> take_size(std::string_view &text) {
    const auto width = take_number(text);
    if (!width || !take_char(text, 'x')) {
        return std::nullopt;
    }
    const auto height = take_number(text);
    if (!height) {
        return std::nullopt;
    }
    return Size{*width, *height};
}

bool is_random_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Temporary names of earlier versions of the library.
bool is_earlier_temporary(std::string_view name) {
    constexpr std::string_view kSuffix = ".tmp";
    constexpr std::size_t kRandomChars = 8;
    constexpr std::size_t kTail = 1 + kRandomChars + kSuffix.size(); // ".<random>.tmp"
    // kTail is 1 + 8 + 4 = 13, so a name needs at least 15 characters: the leading dot, one more,
    // and the tail. In ".8x6_8x6.ab12cd34.tmp", 21 long, the part parsed below is the 7 characters
    // "8x6_8x6".
    if (name.size() <= 1 + kTail || name[0] != '.' || !name.ends_with(kSuffix)) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - kTail);
    for (std::size_t i = 1; i <= kRandomChars; ++i) {
        if (!is_random_char(tail[i])) {
            return false;
        }
    }
    return tail[0] == '.' && parse_overlay_name(name.substr(1, name.size() - 1 - kTail));
}

} // namespace

std::optional<OverlayName> parse_overlay_name(std::string_view name) {
    const auto target = take_size(name);
    if (!target || !take_char(name, '_')) {
        return std::nullopt;
    }
    const auto max = take_size(name);
    if (!max || !name.empty()) {
        return std::nullopt;
    }
    return OverlayName{*target, *max};
}

// The current pattern is tried first, so a name that fits both is reported as `save`. A stem of 0
// means no such pattern; otherwise it is the length of the part after the leading dot.
Leftover leftover_kind(std::string_view name) {
    // An overlay name is far shorter than the part of a name that a temporary name keeps.
    if (const std::size_t stem = tsr::temp_name_stem(name.data(), name.size());
        stem > 0 && parse_overlay_name(name.substr(1, stem))) {
        return Leftover::save;
    }
    return is_earlier_temporary(name) ? Leftover::earlier_save : Leftover::none;
}

} // namespace tessorin_tool
