#include "folder/overlay_folder.h"

#include "folder/temp_name.h"

#include <cstring>

namespace tsr {

namespace {

// snprintf's result `length` says whether the whole text fit its buffer of `size` bytes: a
// name cut short would name another file.
bool formed(int length, std::size_t size) noexcept {
    return length >= 0 && static_cast<std::size_t>(length) < size;
}

// A text being read from its front.
struct Cursor {
    const char *at;
    const char *end;

    bool take(char c) noexcept {
        if (at == end || *at != c) {
            return false;
        }
        ++at;
        return true;
    }

    // A decimal number from 0 to INT32_MAX without a sign or a leading zero, as %d writes one.
    bool take_number(uint32_t *value) noexcept {
        const char *start = at;
        uint32_t number = 0;
        for (; at != end && *at >= '0' && *at <= '9'; ++at) {
            number = number * 10 + static_cast<uint32_t>(*at - '0');
            if (number > INT32_MAX) {
                return false;
            }
        }
        *value = number;
        return at != start && (at - start == 1 || *start != '0');
    }

    bool take_size(uint32_t *width, uint32_t *height) noexcept {
        return take_number(width) && take('x') && take_number(height);
    }
};

// Appends `value` in decimal, as %d writes it, to the text at `*at` that must end before
// `end`; false when it does not fit.
bool put_decimal(int32_t value, char **at, const char *end) noexcept {
    char digits[11];
    int count = 0;
    uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        digits[count++] = '-';
    }
    if (end - *at < count) {
        return false;
    }
    while (count > 0) {
        *(*at)++ = digits[--count];
    }
    return true;
}

bool put_char(char c, char **at, const char *end) noexcept {
    if (*at == end) {
        return false;
    }
    *(*at)++ = c;
    return true;
}

} // namespace

bool folder_file_name(char (&out)[kNameBytes], const char *directory, const char *file) noexcept {
    return formed(std::snprintf(out, sizeof out, "%s/%s", directory, file), sizeof out);
}

// Written by hand rather than by snprintf: it is on the path of every cache hit.
bool format_overlay_name(char *out, std::size_t size, const char *directory,
                         const OverlayName &name) noexcept {
    const std::size_t length = std::strlen(directory);
    if (size == 0 || length >= size) {
        return false;
    }
    std::memmove(out, directory, length);
    char *at = out + length;
    const char *end = out + size - 1; // room for the terminator
    const bool fits = put_char('/', &at, end) &&
                      put_decimal(static_cast<int32_t>(name.target_width), &at, end) &&
                      put_char('x', &at, end) &&
                      put_decimal(static_cast<int32_t>(name.target_height), &at, end) &&
                      put_char('_', &at, end) && put_decimal(name.max_width, &at, end) &&
                      put_char('x', &at, end) && put_decimal(name.max_height, &at, end);
    *at = '\0';
    return fits;
}

// The folder's files are named while `path` holds the folder alone.
int form_request_names(char *path, std::size_t length, const OverlayName &name,
                       RequestNames *names) noexcept {
    return !folder_file_name(names->key, path, kKeyName)                        ? -2
           : !folder_file_name(names->bitmap, path, kBitmapName)                ? -3
           : !format_overlay_name(path + length, kNameBytes - length, "", name) ? -4
                                                                                : 0;
}

bool parse_overlay_name(const char *text, std::size_t length, OverlayName *name) noexcept {
    Cursor cursor{text, text + length};
    uint32_t max_width = 0;
    uint32_t max_height = 0;
    if (!cursor.take_size(&name->target_width, &name->target_height) || !cursor.take('_') ||
        !cursor.take_size(&max_width, &max_height) || cursor.at != cursor.end) {
        return false;
    }
    name->max_width = static_cast<int32_t>(max_width);
    name->max_height = static_cast<int32_t>(max_height);
    return true;
}

Leftover leftover_kind(const char *entry, std::size_t length) noexcept {
    // An overlay name is far shorter than the part of a name that a temporary name keeps.
    const auto of_overlay = [&](std::size_t stem) {
        OverlayName name{};
        return stem > 0 && parse_overlay_name(entry + 1, stem, &name);
    };
    if (of_overlay(temp_name_stem(entry, length))) {
        return Leftover::save;
    }
    return of_overlay(old_temp_name_stem(entry, length)) ? Leftover::earlier_save : Leftover::none;
}

} // namespace tsr
