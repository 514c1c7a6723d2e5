#include "folder/bitmap_file.h"

#include "folder/bitmap_fields.h"
#include "folder/examined_open.h"

#include <unistd.h>

namespace tsr {

namespace {

// The header checks in their order, on the `got` bytes that one read of both headers gave:
// fewer than 14 is a short file header, 14 to 53 a short info header, exactly as two reads
// of 14 and 40 bytes would tell.
BitmapRefusal header_refusal(const uint8_t *h, std::size_t got) noexcept {
    using enum BitmapRefusal;
    return got < kBitmapFileHeaderBytes     ? short_file_header
           : h[0] != 'B' || h[1] != 'M'     ? signature
           : header_reserved_1(h) != 0      ? reserved_1
           : header_reserved_2(h) != 0      ? reserved_2
           : got < kBitmapHeaderBytes       ? short_info_header
           : header_planes(h) != 1          ? planes
           : header_bits_per_pixel(h) != 24 ? bits_per_pixel
           : header_compression(h) != 0     ? compression
           : (header_width(h) & 3u) != 0    ? width
           : header_top_down(h)             ? top_down
                                            : none;
}

static_assert(sizeof(off_t) == 8, "every 32-bit pixel offset is a file position");

// Editors put larger info headers or a colour table before the pixels and say where these
// start. An offset within the headers, or one that leaves too few bytes for the block, is
// not believed: the block then follows the 54 header bytes.
uint64_t pixel_block_start(const uint8_t *h, uint64_t file_bytes, std::size_t block) noexcept {
    const uint64_t offset = header_pixel_offset(h);
    const bool holds_block = file_bytes >= offset && file_bytes - offset >= block;
    return offset > kBitmapHeaderBytes && holds_block ? offset : kBitmapHeaderBytes;
}

} // namespace

BitmapRefusal BitmapFile::open_within(const char *path, uint8_t *header,
                                      std::size_t block_limit) noexcept {
    using enum BitmapRefusal;
    struct stat status {};
    fd_ = open_regular_file(AT_FDCWD, path, &status);
    if (fd_ < 0) {
        return not_opened;
    }
    file_bytes_ = static_cast<uint64_t>(status.st_size);
    const std::size_t got = transfer_all(::read, fd_, header, kBitmapHeaderBytes);
    if (const BitmapRefusal refusal = header_refusal(header, got); refusal != none) {
        return refusal;
    }
    if (!bitmap_block_size(header_width(header), header_height(header), block_limit,
                           &block_bytes_)) {
        return block_too_large;
    }
    if (block_bytes_ == 0) {
        return empty_block;
    }
    block_start_ = pixel_block_start(header, file_bytes_, block_bytes_);
    if (block_start_ != kBitmapHeaderBytes) {
        const off_t start = static_cast<off_t>(block_start_);
        return ::lseek(fd_, start, SEEK_SET) == start ? none : block_unreachable;
    }
    // A file too short for its block could not be read in full; telling so now spares
    // allocating what a header claims.
    return bytes_after_headers() < block_bytes_ ? short_block : none;
}

} // namespace tsr
