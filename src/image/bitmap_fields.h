// Field access for the header bytes of a bitmap, read little-endian at their file offsets,
// and the size of the pixel block that they describe.
#ifndef TESSORIN_IMAGE_BITMAP_FIELDS_H
#define TESSORIN_IMAGE_BITMAP_FIELDS_H

#include "common/little_endian.h"

#include <cstddef>
#include <cstdint>

namespace tsr {

// Width and height, from the 54 header bytes as read.
inline uint32_t header_width(const uint8_t *header) noexcept {
    return le32(header + 18);
}
inline uint32_t header_height(const uint8_t *header) noexcept {
    return le32(header + 22);
}

// The pixel block holds width * height * 3 bytes; false when that is more than `limit` or
// than size_t represents. A build judges with SIZE_MAX; 0xFFFFFFFF judges as a build with a
// 32-bit size_t does, on any host.
inline bool bitmap_block_size(uint32_t width, uint32_t height, std::size_t limit,
                              std::size_t *size) noexcept {
    std::size_t pixels = 0;
    return !__builtin_mul_overflow(width, height, &pixels) &&
           !__builtin_mul_overflow(pixels, 3, size) && *size <= limit;
}

} // namespace tsr

#endif
