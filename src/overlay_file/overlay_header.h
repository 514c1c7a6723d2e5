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

} // namespace tsr

#endif
