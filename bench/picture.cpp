#include "picture.h"

namespace tessorin_bench {

using tessorin_test::Picture;
using tessorin_test::Rgb;

namespace {

uint8_t byte(uint32_t v) {
    return static_cast<uint8_t>(v);
}

Rgb gradient(uint32_t r, uint32_t c, uint32_t w, uint32_t h) {
    return {byte(c * 255 / w), byte(r * 255 / h), byte((r + c) * 255 / (w + h))};
}

// Tiles of flat colour; every other tile is the colour key, the overlay's background.
Rgb flat(uint32_t r, uint32_t c, uint32_t w, uint32_t h) {
    static constexpr Rgb kColours[] = {{20, 40, 200}, {230, 230, 230}, {250, 200, 0}, {0, 0, 0}};
    const uint32_t tile = (r * 4 / h) * 5 + c * 5 / w;
    return tile % 2 == 0 ? kKey : kColours[tile / 2 % 4];
}

// Checkerboards of 1, 2, 3 and 4 pixel cells in bands, nearly black against nearly white.
Rgb edges(uint32_t r, uint32_t c) {
    const uint32_t cell = 1 + r / 16 % 4;
    return (r / cell + c / cell) % 2 == 0 ? Rgb{250, 250, 245} : Rgb{10, 12, 10};
}

// A fixed hash of the position: the same noise on every target.
Rgb noise(uint32_t r, uint32_t c) {
    uint32_t x = r * 0x9E3779B1u ^ c * 0x85EBCA77u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return {byte(x), byte(x >> 8), byte(x >> 16)};
}

} // namespace

Picture overlay_picture(uint32_t width, uint32_t height) {
    const uint32_t half_w = width / 2;
    const uint32_t half_h = height / 2;
    return Picture(width, height, [=](uint32_t r, uint32_t c) {
        if (r < half_h) {
            return c < half_w ? gradient(r, c, half_w, half_h)
                              : flat(r, c - half_w, half_w, half_h);
        }
        return c < half_w ? edges(r, c) : noise(r, c);
    });
}

} // namespace tessorin_bench
