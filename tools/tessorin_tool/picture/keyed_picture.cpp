/*
 * Applies a colour key to a picture whose alpha is already resolved, and examines its opaque
 * pixels. keyed_picture builds a new, possibly wider picture, while the other two functions share
 * one walk over the opaque pixels, to count clashes with a key or to collect the colours in use.
 * None of them changes the source.
 */
#include "tessorin_tool/picture/keyed_picture.h"

namespace tessorin_tool {

namespace {

template <typename Visit> void for_each_opaque(const RgbaImage &resolved, Visit visit) {
    for (uint32_t row = 0; row < resolved.height(); ++row) {
        for (uint32_t column = 0; column < resolved.width(); ++column) {
            if (const Rgba &pixel = resolved.at(row, column); pixel.a != 0) {
                visit(pixel);
            }
        }
    }
}

} // namespace

KeyedPicture keyed_picture(const RgbaImage &resolved, Rgb key) {
    const Rgba key_pixel{key.r, key.g, key.b, 255};
    // Rounds up to a multiple of 4: a width of 5 becomes 8 with 3 padding columns, and 8 stays 8
    // with none.
    const uint32_t width = (resolved.width() + 3) / 4 * 4;
    const uint32_t padding = width - resolved.width();
    KeyedPicture keyed{RgbaImage(width, resolved.height()), uint64_t{padding} * resolved.height(),
                       padding};
    for (uint32_t row = 0; row < resolved.height(); ++row) {
        for (uint32_t column = 0; column < width; ++column) {
            const bool inside = column < resolved.width();
            // The inside test must come first: it keeps at() from being asked for a padding column
            // that the source does not have.
            keyed.picture.at(row, column) =
                inside && resolved.at(row, column).a != 0 ? resolved.at(row, column) : key_pixel;
        }
    }
    return keyed;
}

uint64_t opaque_in_key_colour(const RgbaImage &resolved, Rgb key) {
    uint64_t count = 0;
    for_each_opaque(resolved, [&](const Rgba &pixel) {
        count += pixel.r == key.r && pixel.g == key.g && pixel.b == key.b ? 1u : 0u;
    });
    return count;
}

ColourSet opaque_colours(const RgbaImage &resolved) {
    ColourSet used;
    for_each_opaque(resolved, [&](const Rgba &pixel) { used.add({pixel.r, pixel.g, pixel.b}); });
    return used;
}

} // namespace tessorin_tool
