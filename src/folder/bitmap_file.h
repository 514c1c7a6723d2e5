// An open bitmap file whose headers have been checked: the one place that decides whether a
// file is a bitmap of the accepted kind, shared by bitmap_load (which reads the pixel block
// whole), the scaler (which streams it row by row) and report_bitmap (the tool's diagnosis
// of a folder).
#ifndef TESSORIN_FOLDER_BITMAP_FILE_H
#define TESSORIN_FOLDER_BITMAP_FILE_H

#include "folder/bitmap_rules.h"
#include "folder/file_io.h"

#include <cstddef>
#include <cstdint>

namespace tsr {

class BitmapFile {
  public:
    // Opens `path` with open_regular_file (a regular file after links, examined before it is
    // opened), reads its 54 header bytes into `header` and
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
