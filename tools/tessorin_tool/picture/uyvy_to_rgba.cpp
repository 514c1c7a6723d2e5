/*
 * Walks the payload once, four bytes for two pixels, and converts each luma with the chroma its
 * pair shares. Nothing here checks sizes: the payload must hold width * height * 2 bytes and the
 * width must be even.
 */
#include "tessorin_tool/picture/uyvy_to_rgba.h"

#include <algorithm>
#include <cmath>

namespace tessorin_tool {

namespace {

uint8_t to_byte(double value) {
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

Rgba to_rgba(uint8_t luma, int cb, int cr) {
    // Tested before any colour arithmetic, so a transparent pixel's chroma has no effect.
    if (luma == kTransparentLuma) {
        return {};
    }
    const double y = luma;
    return {to_byte(y + 1.402 * cr), to_byte(y - 0.344136 * cb - 0.714136 * cr),
            to_byte(y + 1.772 * cb), 255};
}

} // namespace

RgbaImage uyvy_to_rgba(const std::vector<uint8_t> &payload, uint32_t width, uint32_t height) {
    RgbaImage image(width, height);
    const uint8_t *pair = payload.data();
    for (uint32_t row = 0; row < height; ++row) {
        for (uint32_t column = 0; column < width; column += 2, pair += 4) {
            const int cb = pair[0] - 128;
            const int cr = pair[2] - 128;
            image.at(row, column) = to_rgba(pair[1], cb, cr);
            image.at(row, column + 1) = to_rgba(pair[3], cb, cr);
        }
    }
    return image;
}

} // namespace tessorin_tool
