/*
 * Moves pictures between memory and PNG files through libpng's png_image structure. For writing,
 * encode lays the pixels out as the chosen layout needs them, with a colour table for the palette
 * one, and write_png hands the result to libpng. Reading asks for RGBA whatever the file holds, so
 * every layout comes back in one form. A failure in libpng is thrown as an exception that carries
 * its message.
 */
#include "tools/png_fixture.h"

#include <png.h>

#include <algorithm>
#include <stdexcept>

namespace tessorin_test {

namespace {

struct Encoded {
    uint32_t format;
    std::vector<uint8_t> bytes;    // the pixels in that format
    std::vector<uint8_t> colormap; // RGBA entries, for the palette layout
};

// Gives each distinct colour the index of its first appearance, found by linear search: pixels A,
// B, A become 0, 1, 0. Colours that differ only in alpha take separate entries.
Encoded encode_palette(const RgbaPicture &picture) {
    Encoded encoded{PNG_FORMAT_RGBA_COLORMAP, {}, {}};
    std::vector<Rgba> palette;
    for (const Rgba &pixel : picture.pixels) {
        auto found = std::find(palette.begin(), palette.end(), pixel);
        if (found == palette.end()) {
            palette.push_back(pixel);
            // push_back may have moved the elements, so the iterator is taken afresh.
            found = palette.end() - 1;
        }
        encoded.bytes.push_back(static_cast<uint8_t>(found - palette.begin()));
    }
    // A 257th colour has index 256, which wraps to 0 in a byte; the throw keeps such bytes from
    // being returned.
    if (palette.size() > 256) {
        throw std::logic_error("a palette PNG holds at most 256 colours");
    }
    for (const Rgba &entry : palette) {
        encoded.colormap.insert(encoded.colormap.end(), {entry.r, entry.g, entry.b, entry.a});
    }
    return encoded;
}

uint32_t format_of(PngLayout layout) {
    switch (layout) {
    case PngLayout::rgba:
        return PNG_FORMAT_RGBA;
    case PngLayout::rgb:
        return PNG_FORMAT_RGB;
    case PngLayout::grey:
        return PNG_FORMAT_GRAY;
    case PngLayout::grey_alpha:
        return PNG_FORMAT_GA;
    case PngLayout::palette:
        return PNG_FORMAT_RGBA_COLORMAP;
    }
    throw std::logic_error("unknown layout");
}

void append(std::vector<uint8_t> &bytes, const Rgba &p, PngLayout layout) {
    switch (layout) {
    case PngLayout::rgba:
        bytes.insert(bytes.end(), {p.r, p.g, p.b, p.a});
        break;
    case PngLayout::rgb:
        bytes.insert(bytes.end(), {p.r, p.g, p.b});
        break;
    case PngLayout::grey:
        bytes.push_back(p.r);
        break;
    case PngLayout::grey_alpha:
        bytes.insert(bytes.end(), {p.r, p.a});
        break;
    case PngLayout::palette:
        throw std::logic_error("palette pixels are indices");
    }
}

Encoded encode(const RgbaPicture &picture, PngLayout layout) {
    // An index depends on the pixels before it, so this layout cannot go through append, which
    // sees one pixel at a time and throws for it.
    if (layout == PngLayout::palette) {
        return encode_palette(picture);
    }
    Encoded encoded{format_of(layout), {}, {}};
    for (const Rgba &pixel : picture.pixels) {
        append(encoded.bytes, pixel, layout);
    }
    return encoded;
}

} // namespace

std::ostream &operator<<(std::ostream &out, const Rgba &pixel) {
    // As int the channels print as numbers; a uint8_t would print as a character.
    return out << "(" << int{pixel.r} << ", " << int{pixel.g} << ", " << int{pixel.b} << ", "
               << int{pixel.a} << ")";
}

RgbaPicture::RgbaPicture(uint32_t w, uint32_t h,
                         const std::function<Rgba(uint32_t, uint32_t)> &colour)
    : width(w), height(h) {
    for (uint32_t row = 0; row < h; ++row) {
        for (uint32_t column = 0; column < w; ++column) {
            pixels.push_back(colour(row, column));
        }
    }
}

void write_png(const std::string &path, const RgbaPicture &picture, PngLayout layout) {
    const Encoded encoded = encode(picture, layout);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = encoded.format;
    image.colormap_entries = static_cast<png_uint_32>(encoded.colormap.size() / 4);
    // Row stride 0 means tightly packed rows, which is how encode leaves them.
    if (!png_image_write_to_file(&image, path.c_str(), 0, encoded.bytes.data(), 0,
                                 encoded.colormap.empty() ? nullptr : encoded.colormap.data())) {
        throw std::runtime_error("cannot write " + path + ": " + image.message);
    }
}

RgbaPicture read_png(const std::string &path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        throw std::runtime_error("cannot read " + path + ": " + image.message);
    }
    image.format = PNG_FORMAT_RGBA;
    RgbaPicture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels.resize(std::size_t{image.width} * image.height);
    // libpng fills the Rgba array directly, which relies on the struct being four bytes in the
    // order r, g, b, a.
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        throw std::runtime_error("cannot read " + path + ": " + image.message);
    }
    return picture;
}

} // namespace tessorin_test
