// An open bitmap file whose headers have been checked: the one place that decides whether a
// file is a bitmap of the accepted kind, shared by bitmap_load (which reads the pixel block
// whole), the scaler (which streams it row by row) and the tool's diagnosis of a folder.
#ifndef TESSORIN_IMAGE_BITMAP_FILE_H
#define TESSORIN_IMAGE_BITMAP_FILE_H

#include "common/file_io.h"

#include <cstddef>
#include <cstdint>

namespace tsr {

constexpr std::size_t kBitmapHeaderBytes = 54;

enum BitmapResult { kBitmapOk, kBitmapNoMemory, kBitmapNotAccepted, kBitmapFileError };

// A reason to refuse a file, carrying in its low four bits the result that bitmap_load gives
// for it; `order` numbers the checks in the order they run.
constexpr int bitmap_refusal(int order, BitmapResult result) {
    return order << 4 | result;
}

enum class BitmapRefusal {
    none = bitmap_refusal(0, kBitmapOk),
    // Not a regular file (after links) that opens; errno may tell why.
    not_opened = bitmap_refusal(1, kBitmapFileError),
    short_file_header = bitmap_refusal(2, kBitmapFileError), // fewer than 14 bytes
    signature = bitmap_refusal(3, kBitmapNotAccepted),       // not "BM"
    reserved_1 = bitmap_refusal(4, kBitmapNotAccepted),      // 16 bits at byte 6, not 0
    reserved_2 = bitmap_refusal(5, kBitmapNotAccepted),      // 16 bits at byte 8, not 0
    short_info_header = bitmap_refusal(6, kBitmapFileError), // fewer than 54 bytes
    planes = bitmap_refusal(7, kBitmapNotAccepted),          // not 1
    bits_per_pixel = bitmap_refusal(8, kBitmapNotAccepted),  // not 24
    compression = bitmap_refusal(9, kBitmapNotAccepted),     // not 0
    width = bitmap_refusal(10, kBitmapNotAccepted),          // not a multiple of 4
    top_down = bitmap_refusal(11, kBitmapNotAccepted),       // a negative height
    // The block of width * height * 3 bytes exceeds the limit of the judging build.
    block_too_large = bitmap_refusal(12, kBitmapNoMemory),
    empty_block = bitmap_refusal(13, kBitmapFileError), // never read in full
    short_block = bitmap_refusal(14, kBitmapFileError), // the file ends before the block
    // The file cannot be positioned at its block; errno tells why.
    block_unreachable = bitmap_refusal(15, kBitmapFileError)
};

class BitmapFile {
  public:
    // Opens `path` with open_regular_file, reads its 54 header bytes into `header` and
    // checks them in the order of BitmapRefusal; the first check that fails is the answer.
    // On success the file stands at the pixel block: at the header's pixel offset where that
    // lies past the headers and the file holds the whole block from there, else at byte 54.
    // `block_limit` is the largest pixel block accepted: SIZE_MAX for this build, 0xFFFFFFFF
    // to judge as a build with a 32-bit size_t does.
    BitmapRefusal open_within(const char *path, uint8_t *header, std::size_t block_limit) noexcept;

    // open_within() for this build, as the result that bitmap_load gives.
    BitmapResult open(const char *path, uint8_t *header) noexcept {
        const int refusal = static_cast<int>(open_within(path, header, SIZE_MAX));
        return static_cast<BitmapResult>(refusal & 15);
    }

    // The pixel block's size, once the open has succeeded.
    std::size_t block_bytes() const noexcept { return block_bytes_; }

    // How many bytes the file held after its headers when it was opened.
    uint64_t bytes_after_headers() const noexcept {
        return file_bytes_ > kBitmapHeaderBytes ? file_bytes_ - kBitmapHeaderBytes : 0;
    }

    // Where the pixel block starts, once the open has succeeded.
    uint64_t block_start() const noexcept { return block_start_; }

    // Reads the next `size` bytes of the block; false when the file ends or fails first.
    bool read(void *into, std::size_t size) noexcept {
        return transfer_all(::read, fd_, static_cast<uint8_t *>(into), size) == size;
    }

  private:
    Descriptor fd_;
    uint64_t file_bytes_ = 0;
    std::size_t block_bytes_ = 0;
    uint64_t block_start_ = kBitmapHeaderBytes;
};

} // namespace tsr

#endif
