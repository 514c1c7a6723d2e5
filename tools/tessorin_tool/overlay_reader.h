// Reading overlay files back: the 78-byte header, its checks, and the UYVY payload.
#ifndef TESSORIN_TOOL_OVERLAY_READER_H
#define TESSORIN_TOOL_OVERLAY_READER_H

#include "folder/overlay_folder.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessorin_tool {

using tsr::kOverlayHeaderBytes;

struct OverlayFile {
    std::string path;
    std::array<uint8_t, kOverlayHeaderBytes> header{};
    uint64_t length = 0; // the file's length in bytes

    uint16_t width() const;  // pixels
    uint16_t height() const; // rows
    // The length the header promises.
    uint64_t expected_length() const;
};

// Opens `path` and reads its header; throws ToolError when the file cannot be read or is
// shorter than a header. The header itself is not judged here.
OverlayFile open_overlay(const std::string &path);

// What is wrong with the header ("" when nothing): its first byte that no overlay file
// has there.
std::string header_fault(const OverlayFile &file);

// Throws ToolError unless the header is right and the length matches it.
void check_overlay(const OverlayFile &file);

// The 2 x width x height bytes after the header; the file must have passed check_overlay.
std::vector<uint8_t> read_payload(const OverlayFile &file);

using tsr::kTransparentLuma;

// How many pixels of a UYVY payload carry the transparent luma.
uint64_t transparent_pixels(const std::vector<uint8_t> &payload);

} // namespace tessorin_tool

#endif
