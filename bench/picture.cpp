#include "picture.h"

#include "file_io.h"

#include <algorithm>
#include <fstream>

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

// A fixed hash: the same noise on every target.
uint32_t hash(uint32_t r, uint32_t c) {
    uint32_t x = r * 0x9E3779B1u ^ c * 0x85EBCA77u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return x;
}

Rgb noise(uint32_t r, uint32_t c) {
    const uint32_t x = hash(r, c);
    return {byte(x), byte(x >> 8), byte(x >> 16)};
}

// The colour a fraction `part` / 3 of the way from `from` to `to`.
Rgb blend(Rgb from, Rgb to, uint32_t part) {
    const auto mix = [part](uint8_t a, uint8_t b) { return byte((a * (3 - part) + b * part) / 3); };
    return {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)};
}

// A rectangle in thousandths of the picture's width and height.
struct Panel {
    uint32_t left, top, right, bottom;
    Rgb colour;
    bool text;
};

constexpr Panel kPanels[] = {
    {40, 50, 210, 180, {20, 40, 160}, false},     // a logo box
    {780, 200, 960, 560, {230, 230, 225}, false}, // a side panel
    {80, 815, 920, 900, {16, 16, 24}, true},      // the text band
};

// Glyphs of 5 x 7 cells in boxes of h / 30 pixels: each cell of a glyph is lit or not by a
// hash, and the first pixel row and column of a lit cell are half lit, as anti-aliased text
// is drawn.
Rgb text(Rgb ground, uint32_t r, uint32_t c, uint32_t h) {
    const uint32_t box = h / 30 + 6;
    const uint32_t glyph = hash(r / box, c / box) % 64;
    const uint32_t x = c % box;
    const uint32_t y = r % box;
    if (x < 3 || y < 3 || glyph == 0) { // the space between glyphs, and spaces
        return ground;
    }
    const uint32_t cx = (x - 3) * 5 / (box - 3);
    const uint32_t cy = (y - 3) * 7 / (box - 3);
    if ((hash(glyph, cy * 5 + cx) & 3) != 0) {
        return ground;
    }
    const bool edge = (x - 3) * 5 % (box - 3) < 5 || (y - 3) * 7 % (box - 3) < 7;
    return blend(ground, {240, 240, 240}, edge ? 2 : 3);
}

// Inside a panel, the two pixel rows and columns along its edge blend into the key.
Rgb overlay_pixel(uint32_t r, uint32_t c, uint32_t w, uint32_t h) {
    for (const Panel &p : kPanels) {
        const uint32_t left = p.left * w / 1000, right = p.right * w / 1000;
        const uint32_t top = p.top * h / 1000, bottom = p.bottom * h / 1000;
        if (r < top || r >= bottom || c < left || c >= right) {
            continue;
        }
        const uint32_t edge = std::min({r - top, bottom - 1 - r, c - left, right - 1 - c});
        const Rgb ground = p.text ? text(p.colour, r - top, c - left, h) : p.colour;
        return edge < 2 ? blend(kKey, ground, edge + 1) : ground;
    }
    return kKey;
}

} // namespace

Picture photo_like_picture(uint32_t width, uint32_t height) {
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

namespace tessorin_bench {

Picture overlay_like_picture(uint32_t width, uint32_t height) {
    return Picture(width, height,
                   [=](uint32_t r, uint32_t c) { return overlay_pixel(r, c, width, height); });
}

} // namespace tessorin_bench

namespace tessorin_bench {

std::vector<PictureKind> bench_pictures(const std::string &photo_folder) {
    std::vector<PictureKind> pictures{{"photo", photo_like_picture},
                                      {"overlay", overlay_like_picture}};
    if (!photo_folder.empty()) {
        std::ifstream list(photo_folder + "/photos.txt");
        for (std::string name; std::getline(list, name);) {
            pictures.push_back({name});
        }
    }
    return pictures;
}

bool write_picture(const PictureKind &picture, Size size, const std::string &photo_folder,
                   const std::string &path) {
    if (picture.make != nullptr) {
        tessorin_test::write_bmp(path, picture.make(size.width, size.height));
        return true;
    }
    const Bytes photo = read_whole(bitmap_path(photo_folder, size, picture.name));
    return photo.size > 0 && write_replacing(path, photo.data.get(), photo.size);
}

} // namespace tessorin_bench
