// Opening a file that the library only reads: "bmp" and "pal".
#ifndef TESSORIN_IMAGE_REGULAR_FILE_H
#define TESSORIN_IMAGE_REGULAR_FILE_H

#include <cstdint>

namespace tsr {

// Opens `path` for reading when it is a regular file (after following links) and returns
// its descriptor, with its size in *size; returns -1 otherwise. The open never waits: a
// FIFO without a writer or a device is refused before anything is read from it, since a
// read from it could block the caller or never end.
int open_regular_file(const char *path, uint64_t *size) noexcept;

} // namespace tsr

#endif
