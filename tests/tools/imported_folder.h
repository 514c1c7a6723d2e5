// What import wrote into an overlay folder: the bitmap, read back through the library,
// and the colour-key file's text.
#ifndef TESSORIN_TESTS_TOOLS_IMPORTED_FOLDER_H
#define TESSORIN_TESTS_TOOLS_IMPORTED_FOLDER_H

#include "tools/png_fixture.h"

#include <optional>
#include <string>

namespace tessorin_test {

// `folder`/bmp as bitmap_load reads it, rows top-down, every alpha 255; an empty picture
// when the library refuses it.
RgbaPicture read_imported_bitmap(const std::string &folder);

// The text of `folder`/pal; nothing when there is none.
std::optional<std::string> key_file(const std::string &folder);

// The colour of "rrggbb" text, as an opaque pixel.
Rgba key_pixel(const std::string &hex);

} // namespace tessorin_test

#endif
