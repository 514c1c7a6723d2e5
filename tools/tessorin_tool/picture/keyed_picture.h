// The bitmap that import writes with a colour key, made from a picture whose pixels are
// each opaque or transparent (alpha 255 or 0): the transparent ones and a padding to a
// width of a multiple of 4 take the key colour. The opaque pixels' colours are the ones
// that a key must not have, since the library would make them transparent too.
#ifndef TESSORIN_TOOL_KEYED_PICTURE_H
#define TESSORIN_TOOL_KEYED_PICTURE_H

#include "tessorin_tool/picture/colour_key.h"
#include "tessorin_tool/picture/rgba_image.h"
#include "tessorin_tool/text/command_line.h"

#include <cstdint>

namespace tessorin_tool {

struct KeyedPicture {
    RgbaImage picture;
    uint64_t padding_pixels = 0;  // key-coloured pixels added on the right
    uint32_t padding_columns = 0; // the columns they fill
};

KeyedPicture keyed_picture(const RgbaImage &resolved, Rgb key);

// The opaque pixels that have the colour `key`.
uint64_t opaque_in_key_colour(const RgbaImage &resolved, Rgb key);

// The colours of the opaque pixels.
ColourSet opaque_colours(const RgbaImage &resolved);

} // namespace tessorin_tool

#endif
