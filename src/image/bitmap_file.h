// An open bitmap file whose headers have been checked: the one place that decides whether a
// file is a bitmap of the accepted kind, shared by bitmap_load (which reads the pixel block
// whole), the scaler (which streams it row by row) and the tool's diagnosis of a folder.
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

// Why a file is refused, one reason per check, in the order the checks run; the result that
// bitmap_load gives for each follows it.
enum class BitmapRefusal {
    none,              // 0: accepted
    not_opened,        // 3: not a regular file (after links) that opens; errno may tell why
    short_file_header, // 3: fewer than 14 bytes
    signature,         // 2: not "BM"
    reserved_1,        // 2: the 16-bit field at byte 6 is not 0
    reserved_2,        // 2: the 16-bit field at byte 8 is not 0
    short_info_header, // 3: fewer than 54 bytes
    planes,            // 2: not 1
    bits_per_pixel,    // 2: not 24
    compression,       // 2: not 0
    width,             // 2: not a multiple of 4
    block_too_large,   // 1: width * height * 3 bytes exceed the block limit
    empty_block,       // 3: no pixels, so the block is never read in full
    short_block        // 3: the file ends before the block that follows the headers
};

BitmapResult bitmap_result(BitmapRefusal refusal) noexcept;

class BitmapFile {
  public:
    BitmapFile() = default;
    ~BitmapFile();
    BitmapFile(const BitmapFile &) = delete;
    BitmapFile &operator=(const BitmapFile &) = delete;

    // Opens `path`, reads its 54 header bytes into `header` and checks them in the order of
    // BitmapRefusal; the first check that fails is the answer. `block_limit` is the largest
    // pixel block accepted: SIZE_MAX for this build, 0xFFFFFFFF to judge as a build with a
    // 32-bit size_t does. Nothing is allocated, and the open never waits: a FIFO or a
    // device is refused before anything is read from it.
    BitmapRefusal open_within(const char *path, uint8_t *header, std::size_t block_limit) noexcept;

    // open_within() for this build, as the result that bitmap_load gives.
    BitmapResult open(const char *path, uint8_t *header) noexcept;

    // The pixel block's size, once the open has succeeded.
    std::size_t block_bytes() const noexcept { return block_bytes_; }

    // How many bytes the file held after its headers when it was opened.
    uint64_t bytes_after_headers() const noexcept {
        return file_bytes_ > kBitmapHeaderBytes ? file_bytes_ - kBitmapHeaderBytes : 0;
    }

    // Reads the next `size` bytes of the block; false when the file ends or fails first.
    bool read(void *into, std::size_t size) noexcept;

  private:
    BitmapRefusal check_headers(uint8_t *header) noexcept;
    BitmapRefusal check_block(const uint8_t *header, std::size_t block_limit) noexcept;

    int fd_ = -1;
    uint64_t file_bytes_ = 0;
    std::size_t block_bytes_ = 0;
};

} // namespace tsr

#endif
