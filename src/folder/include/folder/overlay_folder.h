// The rules of an overlay folder, shared by the library and the authoring tool so that the
// two cannot disagree: the names in it, the bitmap (in bitmap_rules.h), the overlay file's
// header, the colour-key file, the scale steps and what each result of a request means.
// Plain functions on fixed buffers, usable from code built without the C++ run time.
#ifndef TESSORIN_FOLDER_OVERLAY_FOLDER_H
#define TESSORIN_FOLDER_OVERLAY_FOLDER_H

#include "folder/bitmap_rules.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace tsr {

// The buffers that hold names: the caller's path buffer and the library's own.
constexpr std::size_t kNameBytes = 4096;

// The folder's own files.
constexpr const char *kBitmapName = "bmp";
constexpr const char *kKeyName = "pal";

// Forms "DIRECTORY/FILE" in `out`; false when it does not fit whole.
bool folder_file_name(char (&out)[kNameBytes], const char *directory, const char *file) noexcept;

// An overlay file's name: "TWxTH_MWxMH", target and maximum resolution in decimal.
struct OverlayName {
    uint32_t target_width;
    uint32_t target_height;
    int32_t max_width;
    int32_t max_height;
};

// Forms "DIRECTORY/TWxTH_MWxMH" in `out` of `size` bytes; false when it does not fit whole.
bool format_overlay_name(char *out, std::size_t size, const char *directory,
                         const OverlayName &name) noexcept;

// The names that a request forms, in its order: the colour-key file's (-2 when it cannot be
// formed), the bitmap's (-3), then the overlay file's (-4). `path`, a buffer of kNameBytes,
// holds the folder's path, `length` bytes and its terminator; the overlay file's name is
// formed there, after the folder's path. Returns 0 or the first failure's result.
struct RequestNames {
    char key[kNameBytes];
    char bitmap[kNameBytes];
};
int form_request_names(char *path, std::size_t length, const OverlayName &name,
                       RequestNames *names) noexcept;

// Reads `length` bytes of `text` as an overlay file's own name, as format_overlay_name
// writes it (no sign, no leading zero, each number from 0 to INT32_MAX); false for any other
// text, which no request looks for.
bool parse_overlay_name(const char *text, std::size_t length, OverlayName *name) noexcept;

// What a folder entry that is not an overlay file may be: the new file of an overlay's save
// that did not finish, under a temporary name that this library's cleaner removes (save) or
// under one of the letter form, which it leaves (earlier_save); see temp_name.h.
enum class Leftover { none, save, earlier_save };
Leftover leftover_kind(const char *entry, std::size_t length) noexcept;

// Source pixels per target pixel along each axis, in single precision.
struct ScaleSteps {
    float y;
    float x;
};
inline ScaleSteps scale_steps(const OverlayName &name) noexcept {
    return {static_cast<float>(name.max_height) / static_cast<float>(name.target_height),
            static_cast<float>(name.max_width) / static_cast<float>(name.target_width)};
}

// One coordinate of the caller's point, from maximum-resolution to target-resolution pixels:
// in unsigned 32-bit arithmetic (the product modulo 2^32, the maximum taken as unsigned),
// rounded down. `max` is not 0.
inline uint32_t rescale_coordinate(uint32_t position, uint32_t target, int32_t max) noexcept {
    return position * target / static_cast<uint32_t>(max);
}

// The overlay file's fixed header, written before the UYVY rows, two bytes a pixel; it
// begins with the magic.
constexpr std::size_t kOverlayHeaderBytes = 78;
constexpr const char *kOverlayMagic = "og20";
constexpr std::size_t kOverlayMagicBytes = 4;
// What a save in place writes over the magic before anything else, the new header coming
// last: a file that starts with it is a save that did not finish, which requests build
// again rather than serve.
constexpr const char *kUnfinishedMagic = "og2-";
// Whether a file that begins with the kOverlayMagicBytes bytes at `start` is such a save.
bool marks_unfinished_save(const uint8_t *start) noexcept;
void build_overlay_header(uint8_t (&header)[kOverlayHeaderBytes], uint16_t width,
                          uint16_t height) noexcept;
uint16_t overlay_header_width(const uint8_t *header) noexcept;
uint16_t overlay_header_height(const uint8_t *header) noexcept;
// The length of the file that a header describes.
uint64_t overlay_file_bytes(uint16_t width, uint16_t height) noexcept;

// The first byte of a header that no overlay file has there: its offset, what it holds and
// what it should hold; offset kOverlayHeaderBytes when the header is right.
struct HeaderFault {
    std::size_t offset;
    uint8_t found;
    uint8_t expected;
};
HeaderFault overlay_header_fault(const uint8_t *header) noexcept;

// The luma of keyed pixels and of pixels outside the picture.
constexpr uint8_t kTransparentLuma = 255;

// A colour key, red green blue. kNoKey in every channel: no key, since no sample matches it.
constexpr uint32_t kNoKey = 256;
struct ColourKey {
    uint32_t r = kNoKey;
    uint32_t g = kNoKey;
    uint32_t b = kNoKey;
};

// The colour-key file's text as the library reads it: the pattern kKeyPattern, three fields
// of at most two hexadecimal digits, white space before each skipped; and where each field
// ends (characters read up to then).
constexpr const char *kKeyPattern = "%02x%02x%02x";
struct KeyScan {
    int converted = 0; // how many fields converted (0 to 3; EOF counts as 0)
    uint32_t value[3] = {};
    int end[3] = {};
};
KeyScan scan_key(std::FILE *text) noexcept;

// Why a colour-key file gives no key: it is missing, it is no regular file after links (a
// folder, a FIFO, a device), it cannot be read, or fewer than three fields convert.
enum class KeyFault { none, missing, not_regular, unreadable, fields };

struct KeyFile {
    KeyFault fault = KeyFault::missing;
    int error = 0; // errno of a failed open or read
    KeyScan scan;
    ColourKey key; // set when fault is none
};

// Reads the colour-key file `name`; never waits on a FIFO. With `start` it also copies the
// file's first `start_size` - 1 bytes (or fewer) there, NUL-terminated, for a caller that
// quotes them.
KeyFile read_key_file(const char *name, char *start = nullptr, std::size_t start_size = 0) noexcept;

// The text that gives the key red, green, blue: "rrggbb\n".
constexpr std::size_t kKeyTextBytes = 8;
void key_file_text(char (&text)[kKeyTextBytes], uint8_t r, uint8_t g, uint8_t b) noexcept;

// A result of tessorin(): its message in the system log ("" for 0; the library logs it with
// its newline) and what it means to a reader, or null outside 0 to -6.
const char *result_log_message(int result) noexcept;
const char *result_meaning(int result) noexcept;

} // namespace tsr

#endif
