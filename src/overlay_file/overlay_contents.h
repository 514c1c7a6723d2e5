#ifndef TESSORIN_OVERLAY_FILE_OVERLAY_CONTENTS_H
#define TESSORIN_OVERLAY_FILE_OVERLAY_CONTENTS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace tsr {

// What an overlay file holds: the header, then the picture's block in one piece.
struct OverlayContents {
    const uint8_t *header;
    std::size_t header_bytes;
    const uint8_t *payload;
    std::size_t payload_bytes;
};

// Writes the header and the payload as one item each and pushes them out of the stream's
// buffer, so that a full disk shows here rather than only at close. An empty payload is
// never written in full.
inline bool overlay_write_contents(std::FILE *file, const OverlayContents &c) noexcept {
    return std::fwrite(c.header, c.header_bytes, 1, file) == 1 &&
           std::fwrite(c.payload, c.payload_bytes, 1, file) == 1 && std::fflush(file) == 0;
}

} // namespace tsr

#endif
