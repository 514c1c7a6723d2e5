// Reading overlay files back: the fixed header, its checks, and the UYVY payload.
#ifndef TESSORIN_TOOL_OVERLAY_READER_H
#define TESSORIN_TOOL_OVERLAY_READER_H

#include "tessorin_tool/folder/opened_folder.h"

#include "folder/overlay_folder.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace tessorin_tool {

using tsr::kOverlayHeaderBytes;

struct OverlayFile {
    std::string path; // as messages name it
    OpenFile file;
    std::array<uint8_t, kOverlayHeaderBytes> header{};
    uint64_t length = 0; // the file's length in bytes

    uint16_t width() const;  // pixels
    uint16_t height() const; // rows
    // The length the header promises.
    uint64_t expected_length() const;
};

// Opens `name` relative to `folder` (AT_FDCWD for a path), never waiting on a FIFO, and
// reads its header; throws ToolError naming `shown` when the file is no regular file, cannot
// be read or is shorter than a header. The header itself is not judged here.
OverlayFile open_overlay(int folder, const std::string &name, const std::string &shown);
inline OverlayFile open_overlay(const std::string &path) {
    return open_overlay(AT_FDCWD, path, path);
}

// What is wrong with the header ("" when nothing): its first byte that no overlay file
// has there.
std::string header_fault(const OverlayFile &file);

// Throws ToolError unless the header is right and the length matches it.
void check_overlay(const OverlayFile &file);

// Calls `each` on the 2 x width x height bytes after the header, a chunk at a time, each
// chunk an even number of bytes; the file must have passed check_overlay.
void read_payload(const OverlayFile &file,
                  const std::function<void(const uint8_t *, std::size_t)> &each);

using tsr::kTransparentLuma;

// How many pixels of `count` bytes of UYVY pairs carry the transparent luma.
uint64_t transparent_pixels(const uint8_t *pairs, std::size_t count);
// The same for the whole payload, read a chunk at a time.
uint64_t transparent_pixels(const OverlayFile &file);

} // namespace tessorin_tool

#endif
