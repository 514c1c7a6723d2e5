#ifndef TESSORIN_OVERLAY_FILE_OVERLAY_HEADER_H
#define TESSORIN_OVERLAY_FILE_OVERLAY_HEADER_H

#include "tessorin.h"

#include <cstddef>
#include <cstdint>

namespace tsr {

constexpr std::size_t kOverlayHeaderBytes = 78;

// The fixed header of an overlay file: "og20", 2, 16, the picture's width in pixels and its
// height as the low 16 bits of each, little-endian, FF FF, 1, and zeros to byte 77. Built
// byte by byte, so the file does not depend on the writer's byte order.
void overlay_build_header(const matrix &m, uint8_t (&header)[kOverlayHeaderBytes]) noexcept;

// Whether the header's 16-bit fields hold the matrix's width in pixels (its bytes per row
// halved, rounded down) and its height in full. A file whose header holds only the low bits
// of either would be read as a different picture, so such a matrix is not written.
constexpr bool overlay_header_describes(const matrix &m) noexcept {
    return m.width / 2 <= 0xFFFF && m.height <= 0xFFFF;
}

} // namespace tsr

#endif
