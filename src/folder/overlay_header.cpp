/*
 * Builds and checks the fixed-size header at the front of an overlay file. One constant template
 * serves both directions: the builder copies it and writes the two sizes over bytes 6 to 9, and
 * the check compares a header with it, skipping those bytes. The readers take a pointer without a
 * length, so the caller must already hold the bytes that they read.
 */
#include "folder/overlay_folder.h"

#include <cstring>

namespace tsr {

namespace {

// Every header: the magic, the constants 2 and 16, the width and height (here 0), the
// constants FF FF and 1, then zeros.
constexpr uint8_t kHeader[kOverlayHeaderBytes] = {kOverlayMagic[0],
                                                  kOverlayMagic[1],
                                                  kOverlayMagic[2],
                                                  kOverlayMagic[3],
                                                  2,
                                                  16,
                                                  0,
                                                  0,
                                                  0,
                                                  0,
                                                  0xFF,
                                                  0xFF,
                                                  1};
constexpr std::size_t kWidthAt = 6;
constexpr std::size_t kHeightAt = 8;

void put_le16(uint8_t *at, uint16_t value) noexcept {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Joined byte by byte, so neither the host's byte order nor the alignment of `at` matters: bytes
// 40 01 give 0x0140, which is 320.
uint16_t le16(const uint8_t *at) noexcept {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

bool is_size_byte(std::size_t offset) noexcept {
    return offset >= kWidthAt && offset < kHeightAt + 2;
}

} // namespace

void build_overlay_header(uint8_t (&header)[kOverlayHeaderBytes], uint16_t width,
                          uint16_t height) noexcept {
    std::memcpy(header, kHeader, sizeof header);
    put_le16(header + kWidthAt, width);
    put_le16(header + kHeightAt, height);
}

uint16_t overlay_header_width(const uint8_t *header) noexcept {
    return le16(header + kWidthAt);
}

uint16_t overlay_header_height(const uint8_t *header) noexcept {
    return le16(header + kHeightAt);
}

// The 64-bit 2 comes first so that the whole product is 64-bit: 65535 by 65535 needs 8589672450
// bytes after the header, more than 32 bits hold.
uint64_t overlay_file_bytes(uint16_t width, uint16_t height) noexcept {
    return kOverlayHeaderBytes + uint64_t{2} * width * height;
}

// Gives the first differing byte as its offset, the value found and the value expected; an offset
// of kOverlayHeaderBytes means no fault.
HeaderFault overlay_header_fault(const uint8_t *header) noexcept {
    for (std::size_t offset = 0; offset < kOverlayHeaderBytes; ++offset) {
        if (!is_size_byte(offset) && header[offset] != kHeader[offset]) {
            return {offset, header[offset], kHeader[offset]};
        }
    }
    return {kOverlayHeaderBytes, 0, 0};
}

bool marks_unfinished_save(const uint8_t *start) noexcept {
    return std::memcmp(start, kUnfinishedMagic, kOverlayMagicBytes) == 0;
}

} // namespace tsr
