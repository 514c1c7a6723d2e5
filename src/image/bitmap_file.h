// An open bitmap file whose headers have been checked: the one place that decides whether a
// file is a bitmap of the accepted kind, shared by bitmap_load (which reads the pixel block
// whole) and the scaler (which streams it row by row).
#ifndef TESSORIN_IMAGE_BITMAP_FILE_H
#define TESSORIN_IMAGE_BITMAP_FILE_H

#include <cstddef>
#include <cstdint>

namespace tsr {

constexpr std::size_t kBitmapHeaderBytes = 54;

enum BitmapResult {
    kBitmapOk = 0,
    kBitmapNoMemory = 1,
    kBitmapNotAccepted = 2,
    kBitmapFileError = 3
};

class BitmapFile {
  public:
    BitmapFile() = default;
    ~BitmapFile();
    BitmapFile(const BitmapFile &) = delete;
    BitmapFile &operator=(const BitmapFile &) = delete;

    // Opens `path` and reads its 54 header bytes into `header`, checking in this order, the
    // first failure deciding: a regular file (after links) that opens (3); the file header
    // read (3); signature "BM", reserved fields 0 (2); the info header read (3); 1 plane,
    // 24 bits, no compression, a width that is a multiple of 4 (2); a block of
    // width * height * 3 bytes that size_t can represent (1); a non-empty block (3); a file
    // long enough to hold the block after the headers (3). Nothing is allocated, and the
    // open never waits: a FIFO or a device is refused before anything is read from it.
    BitmapResult open(const char *path, uint8_t *header) noexcept;

    // The pixel block's size, once open() has succeeded.
    std::size_t block_bytes() const noexcept { return block_bytes_; }

    // Reads the next `size` bytes of the block; false when the file ends or fails first.
    bool read(void *into, std::size_t size) noexcept;

  private:
    BitmapResult open_regular(const char *path) noexcept;
    BitmapResult check_headers(uint8_t *header) noexcept;

    int fd_ = -1;
    uint64_t file_bytes_ = 0;
    std::size_t block_bytes_ = 0;
};

} // namespace tsr

#endif
