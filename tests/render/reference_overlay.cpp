#include "reference_overlay.h"

#include <cmath>
#include <cstddef>

namespace render_test {

namespace {

// Pixels along one axis: the single-precision quotient rounded up, then rounded up to a
// multiple of 4 in double precision. The library builds sides of 4 to 65532 pixels, which
// the overlay file's 16-bit sizes hold; any other size (none for a NaN or infinite step, a
// negative one for a negative step, a vast one for a tiny step) means no output: 0 here.
uint32_t output_size(uint32_t source, float step) {
    const float quotient = std::ceil(static_cast<float>(source) / step);
    const double size = std::ceil(static_cast<double>(quotient) * 0.25) * 4.0;
    return size >= 4.0 && size <= 65535.0 ? static_cast<uint32_t>(size) : 0;
}

// Division by a positive divisor, rounding toward minus infinity.
int32_t floor_div(int32_t a, int32_t divisor) {
    const int32_t q = a / divisor;
    return (a % divisor != 0 && a < 0) ? q - 1 : q;
}

struct Chroma {
    int32_t cb = 0;
    int32_t cr = 0;
};

Chroma chroma_of(Rgb p) {
    return {floor_div(512 * p.b - 173 * p.r - 339 * p.g, 1024),
            floor_div(512 * p.r - 429 * p.g - 82 * p.b, 1024)};
}

int32_t luma_of(Rgb p, Key key) {
    if (uint32_t{p.r} == key.r && uint32_t{p.g} == key.g && uint32_t{p.b} == key.b) {
        return 255;
    }
    const int32_t y = floor_div(306 * p.r + 601 * p.g + 117 * p.b, 1024);
    return y == 255 ? 254 : y;
}

uint8_t pair_byte(int32_t a, int32_t b) {
    return static_cast<uint8_t>(floor_div(a + b, 2) + 128);
}

} // namespace

ReferenceOverlay reference_overlay(const Picture &picture, Key key, float step_y, float step_x) {
    ReferenceOverlay out;
    out.width = output_size(picture.width, step_x);
    out.height = output_size(picture.height, step_y);
    if (out.width == 0 || out.height == 0) {
        return out;
    }
    out.bytes.reserve(std::size_t{2} * out.width * out.height);

    // The chroma that each position of a group last got from a sample inside the picture;
    // outside samples leave it as it is, in later groups and later rows too. Before any
    // sample it is neutral.
    Chroma kept[4];
    const float w = static_cast<float>(picture.width);
    const float h = static_cast<float>(picture.height);
    float y = 0.0f;
    for (uint32_t row = 0; row < out.height; ++row, y += step_y) {
        int32_t luma[4] = {};
        float x = 0.0f;
        for (uint32_t k = 0; k < out.width; ++k, x += step_x) {
            const uint32_t position = k % 4;
            // Positions are never negative here, so "below the size" is the same test before
            // and after truncation.
            if (y < h && x < w) {
                const Rgb &p = picture.at(static_cast<uint32_t>(y), static_cast<uint32_t>(x));
                kept[position] = chroma_of(p);
                luma[position] = luma_of(p, key);
            } else {
                luma[position] = 255;
            }
            if (position == 3) {
                for (uint32_t pair = 0; pair < 4; pair += 2) {
                    out.bytes.push_back(pair_byte(kept[pair].cb, kept[pair + 1].cb));
                    out.bytes.push_back(static_cast<uint8_t>(luma[pair]));
                    out.bytes.push_back(pair_byte(kept[pair].cr, kept[pair + 1].cr));
                    out.bytes.push_back(static_cast<uint8_t>(luma[pair + 1]));
                }
            }
        }
    }
    return out;
}

} // namespace render_test
