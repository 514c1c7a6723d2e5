// Field access for the header bytes of a bitmap, read little-endian at their file offsets,
// and the size of the pixel block that they describe.
#ifndef TESSORIN_FOLDER_BITMAP_FIELDS_H
#define TESSORIN_FOLDER_BITMAP_FIELDS_H

#include "common/little_endian.h"

#include <cstddef>
#include <cstdint>

namespace tsr {

// The pixel offset and the info header's size as the file states them, from the 54 header
// bytes as read.
inline uint32_t header_pixel_offset(const uint8_t *header) noexcept {
    return le32(header + 10);
}
inline uint32_t header_info_size(const uint8_t *header) noexcept {
    return le32(header + 14);
}

// The fields that the reader requires to be 0, 0, 1, 24 and 0.
inline uint16_t header_reserved_1(const uint8_t *header) noexcept {
    return le16(header + 6);
}
inline uint16_t header_reserved_2(const uint8_t *header) noexcept {
    return le16(header + 8);
}
inline uint16_t header_planes(const uint8_t *header) noexcept {
    return le16(header + 26);
}
inline uint16_t header_bits_per_pixel(const uint8_t *header) noexcept {
    return le16(header + 28);
}
inline uint32_t header_compression(const uint8_t *header) noexcept {
    return le32(header + 30);
}

// Width and height, from the 54 header bytes as read.
inline uint32_t header_width(const uint8_t *header) noexcept {
    return le32(header + 18);
}
inline uint32_t header_height(const uint8_t *header) noexcept {
    return le32(header + 22);
}

// A negative height, read as signed, marks a file whose rows run from the top down.
inline bool header_top_down(const uint8_t *header) noexcept {
    return header_height(header) >> 31 != 0;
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
