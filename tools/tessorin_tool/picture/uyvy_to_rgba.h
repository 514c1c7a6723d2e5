// The overlay's packed YUV 4:2:2 (UYVY) back to RGBA, for looking at it.
#ifndef TESSORIN_TOOL_UYVY_TO_RGBA_H
#define TESSORIN_TOOL_UYVY_TO_RGBA_H

#include "tessorin_tool/folder/overlay_reader.h"
#include "tessorin_tool/picture/rgba_image.h"

#include <cstdint>
#include <vector>

namespace tessorin_tool {

// `payload` holds `height` rows of `width` pixels (width even) as Cb Y0 Cr Y1 per pair.
// Colours follow the full-range BT.601 inverse, rounded and clamped, each pair sharing
// its chroma; pixels of luma 255 come out fully transparent black.
RgbaImage uyvy_to_rgba(const std::vector<uint8_t> &payload, uint32_t width, uint32_t height);

} // namespace tessorin_tool

#endif
