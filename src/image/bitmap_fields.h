// Field access for the header bytes of a loaded bitmap. Fields are little-endian at their
// file offsets and are assembled byte by byte, so the result is the same on any host.
#ifndef TESSORIN_IMAGE_BITMAP_FIELDS_H
#define TESSORIN_IMAGE_BITMAP_FIELDS_H

#include "tessorin.h"

#include "common/checked_size.h"

#include <cstddef>
#include <cstdint>

namespace tsr {

inline uint16_t le16(const uint8_t *p) noexcept {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t le32(const uint8_t *p) noexcept {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Width and height, from the 54 header bytes as read.
inline uint32_t header_width(const uint8_t *header) noexcept {
    return le32(header + 18);
}
inline uint32_t header_height(const uint8_t *header) noexcept {
    return le32(header + 22);
}

inline uint32_t bitmap_width(const bitmap *b) noexcept {
    return header_width(b->header);
}
inline uint32_t bitmap_height(const bitmap *b) noexcept {
    return header_height(b->header);
}

// The pixel block holds width * height * 3 bytes; false when size_t cannot represent that.
inline bool bitmap_block_size(uint32_t width, uint32_t height, std::size_t *size) noexcept {
    std::size_t pixels = 0;
    return checked_multiply(width, height, &pixels) && checked_multiply(pixels, 3, size);
}

} // namespace tsr

#endif
