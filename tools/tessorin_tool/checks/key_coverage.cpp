/*
 * Loads the bitmap through the library, counts the pixels that equal the key and words the count
 * as one of three findings: none, all or some. It depends on sources already filled in, with the
 * key from the key check and the size from the bitmap check, and gives up before loading when
 * either is absent.
 */
#include "tessorin_tool/checks/key_coverage.h"

#include "tessorin_tool/picture/colour_key.h"
#include "tessorin_tool/text/messages.h"

#include "tessorin.h"

#include <memory>

namespace tessorin_tool {

namespace {

struct BitmapFree {
    void operator()(bitmap *b) const { bitmap_free(b); }
};

// The pixels of the loaded bitmap, stored blue, green, red, that have the colour `key`.
uint64_t pixels_of_colour(const bitmap &b, Size size, Rgb key) {
    // Widened before multiplying, since 65536 by 65536 would wrap to 0 in 32 bits.
    const uint64_t pixels = uint64_t{size.width} * size.height;
    uint64_t count = 0;
    for (uint64_t i = 0; i < pixels; ++i) {
        // Three bytes a pixel with no gap between rows, so pixel 2 starts at byte 6.
        const uint8_t *p = b.pixels + i * 3;
        count += p[0] == key.b && p[1] == key.g && p[2] == key.r ? 1u : 0u;
    }
    return count;
}

} // namespace

std::optional<Finding> check_key_coverage(const OverlaySources &sources) {
    const auto &key = sources.key.key;
    const auto &size = sources.bitmap.size;
    if (!key || !size) {
        return std::nullopt;
    }
    bitmap *loaded = nullptr;
    const std::string bitmap_name = sources.folder->library_path(tsr::kBitmapName);
    if (bitmap_load(bitmap_name.c_str(), &loaded) != 0) {
        return std::nullopt; // changed since it was checked; the next check says how
    }
    const std::unique_ptr<bitmap, BitmapFree> owned(loaded);
    const uint64_t keyed = pixels_of_colour(*owned, *size, *key);
    const std::string colour = "the key colour " + hex_colour(*key);
    if (keyed == 0) {
        return Finding{Severity::note, sources.bitmap_path,
                       "no pixel has " + colour +
                           ": overlays are transparent only outside the picture"};
    }
    const uint64_t pixels = uint64_t{size->width} * size->height;
    if (keyed == pixels) {
        return Finding{Severity::warning, sources.bitmap_path,
                       "all " + std::to_string(pixels) + " pixels have " + colour +
                           ": every overlay is transparent and shows nothing"};
    }
    // The verbs follow the keyed count, not the total: 1 of 64 "has" and "is", 12 of 64 "have" and
    // "are".
    return Finding{Severity::ok, sources.bitmap_path,
                   std::to_string(keyed) + " of " + counted(pixels, "pixel") +
                       (keyed == 1 ? " has " : " have ") + colour + " and " +
                       (keyed == 1 ? "is" : "are") + " transparent in every overlay"};
}

} // namespace tessorin_tool
