// Pictures and colour keys for the scaler's tests. Every picture is computed from integer
// formulas alone, so the same bytes come out on every target.
#ifndef TESSORIN_TESTS_RENDER_TEST_PICTURES_H
#define TESSORIN_TESTS_RENDER_TEST_PICTURES_H

#include "support/bmp_file.h"

#include <algorithm>
#include <cstdint>

namespace render_test {

using tessorin_test::Picture;
using tessorin_test::Rgb;

struct Key {
    uint32_t r, g, b;
};

// A component above 255 matches no byte: keying off.
inline constexpr Key kNoKey{256, 256, 256};

inline constexpr Rgb kMagenta{255, 0, 255};
inline constexpr Rgb kWhite{255, 255, 255};

constexpr Key key_of(Rgb colour) {
    return {colour.r, colour.g, colour.b};
}

// A grey (v, v, v) converts to luma v for every v up to 254, so in a picture of these greys
// each output luma byte tells which source pixel was sampled. Neighbouring columns differ
// by 1 and neighbouring rows by 17, so an index off by one in either direction shows.
inline uint8_t grey_code(uint32_t row, uint32_t column) {
    return static_cast<uint8_t>((17 * row + column) % 251);
}

inline Picture grey_coded_picture(uint32_t width, uint32_t height) {
    return Picture(width, height, [](uint32_t r, uint32_t c) {
        const uint8_t v = grey_code(r, c);
        return Rgb{v, v, v};
    });
}

// Colours that change from pixel to pixel in all three channels, with a block of the key
// colour in the middle and every third pixel of the bottom row white, so that a scaled
// picture holds keyed samples, unkeyed white and ordinary colours side by side.
inline Picture keyed_picture(uint32_t width, uint32_t height, Rgb key) {
    Picture p(width, height, [](uint32_t r, uint32_t c) {
        return Rgb{static_cast<uint8_t>(c * 47 + r * 19),
                   static_cast<uint8_t>(c * 13 + r * 101 + 60),
                   static_cast<uint8_t>(c * c + r * 7 + 128)};
    });
    const uint32_t top = height / 3;
    const uint32_t bottom = top + std::max(1u, height / 3);
    for (uint32_t r = top; r < bottom; ++r) {
        for (uint32_t c = width / 4; c < width / 2; ++c) {
            p.pixels[r * width + c] = key;
        }
    }
    for (uint32_t c = 0; c < width; c += 3) {
        p.pixels[(height - 1) * width + c] = kWhite;
    }
    return p;
}

// Runs of one colour of random lengths, as flat areas give, broken by single pixels of
// noise, with white and the key colour among the colours; from an integer hash, so the
// same on every target.
inline Picture patchy_picture(uint32_t width, uint32_t height) {
    const auto hash = [](uint32_t v) {
        v ^= v >> 16;
        v *= 0x7feb352du;
        v ^= v >> 15;
        v *= 0x846ca68bu;
        return v ^ (v >> 16);
    };
    return Picture(width, height, [hash](uint32_t r, uint32_t c) {
        const uint32_t run = hash(r * 7919u + c / (1 + hash(r) % 9));
        const uint32_t v = c % 5 == 4 ? hash(r * 65537u + c) : run;
        switch (v % 16) {
        case 0:
            return kWhite;
        case 1:
            return kMagenta;
        default:
            return Rgb{uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        }
    });
}

// The key colour almost everywhere, as an overlay's background, with short runs of other
// colours (white and black among them) scattered over it: runs of pairs that repeat the
// key, broken in either sample of a pair.
inline Picture mostly_key_picture(uint32_t width, uint32_t height, Rgb key) {
    return Picture(width, height, [key](uint32_t r, uint32_t c) {
        const uint32_t run = (c + 3 * r) / 3;
        switch ((run * 2654435761u >> 20) % 8) {
        case 0:
            return kWhite;
        case 1:
            return Rgb{0, 0, 0};
        case 2:
            return Rgb{uint8_t(run * 37), uint8_t(r * 11), 90};
        default:
            return key;
        }
    });
}

} // namespace render_test

#endif
