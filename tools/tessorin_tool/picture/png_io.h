// PNG files in and out, through libpng.
#ifndef TESSORIN_TOOL_PNG_IO_H
#define TESSORIN_TOOL_PNG_IO_H

#include "tessorin_tool/picture/rgba_image.h"

#include <cstdio>
#include <string>

namespace tessorin_tool {

// "-" stands for standard input when reading and standard output when writing.
bool is_standard_stream(const std::string &path);

// Reads any PNG (palette, grey, 16-bit, with or without alpha or tRNS) as 8-bit RGBA; the
// sample values are taken as stored, with no gamma correction, so that a colour written
// by a drawing program arrives with the very bytes the author chose. Pictures wider or
// taller than kMaxSide are refused. Says in notes what reading does: 16-bit samples reduced
// to 8 bits, gamma or colour-profile chunks ignored. A palette index past the palette is
// refused. A path that is no regular file (a FIFO, a device) is refused before it is opened.
// Throws ToolError naming `path`.
RgbaImage read_png(const std::string &path);
// The same from an open stream, named `path` in messages.
RgbaImage read_png(std::FILE *file, const std::string &path);

// Writes an 8-bit RGBA PNG: the whole file, saved as import saves its files (see
// save_file), or to standard output. Throws ToolError naming `path`.
void write_png(const std::string &path, const RgbaImage &image);

} // namespace tessorin_tool

#endif
