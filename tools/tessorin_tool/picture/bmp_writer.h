// The overlay folder's bitmap: the only kind of BMP file the library accepts.
#ifndef TESSORIN_TOOL_BMP_WRITER_H
#define TESSORIN_TOOL_BMP_WRITER_H

#include "tessorin_tool/picture/rgba_image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessorin_tool {

// The bytes of a 24-bit uncompressed bitmap of `image`: the 54 header bytes, then the rows
// bottom-up, each pixel blue, green, red. Alpha is dropped. The width must be a multiple
// of 4, which makes every row a multiple of 4 bytes long, so rows carry no padding.
std::vector<uint8_t> bmp_bytes(const RgbaImage &image);

} // namespace tessorin_tool

#endif
