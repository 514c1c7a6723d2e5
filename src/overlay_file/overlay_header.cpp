/*
 * Fills the overlay header from a matrix, halving its width in bytes to get pixels; bytes not set
 * here stay zero.
 */
#include "overlay_file/overlay_header.h"

#include <cstring>

namespace tsr {

void overlay_build_header(const matrix &m, uint8_t (&header)[kOverlayHeaderBytes]) noexcept {
    const uint32_t width_pixels = m.width / 2;
    std::memset(header, 0, sizeof header);
    header[0] = 'o';
    header[1] = 'g';
    header[2] = '2';
    header[3] = '0';
    header[4] = 2;
    header[5] = 16;
    // Low byte first, 16 bits kept: 300 pixels give 44, then 1.
    header[6] = static_cast<uint8_t>(width_pixels);
    header[7] = static_cast<uint8_t>(width_pixels >> 8);
    header[8] = static_cast<uint8_t>(m.height);
    header[9] = static_cast<uint8_t>(m.height >> 8);
    header[10] = 0xFF;
    header[11] = 0xFF;
    header[12] = 1;
}

} // namespace tsr
