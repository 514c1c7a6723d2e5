#include "image/bitmap_file.h"

#include "image/bitmap_fields.h"

namespace tsr {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;

// The header checks in their order, on the `got` bytes that one read of both headers gave:
// fewer than 14 is a short file header, 14 to 53 a short info header, exactly as two reads
// of 14 and 40 bytes would tell.
BitmapRefusal header_refusal(const uint8_t *h, std::size_t got) noexcept {
    using enum BitmapRefusal;
    return got < kFileHeaderBytes        ? short_file_header
           : h[0] != 'B' || h[1] != 'M'  ? signature
           : le16(h + 6) != 0            ? reserved_1
           : le16(h + 8) != 0            ? reserved_2
           : got < kBitmapHeaderBytes    ? short_info_header
           : le16(h + 26) != 1           ? planes
           : le16(h + 28) != 24          ? bits_per_pixel
           : le32(h + 30) != 0           ? compression
           : (header_width(h) & 3u) != 0 ? width
                                         : none;
}

} // namespace

BitmapRefusal BitmapFile::open_within(const char *path, uint8_t *header,
                                      std::size_t block_limit) noexcept {
    using enum BitmapRefusal;
    fd_ = open_regular_file(path, &file_bytes_);
    if (fd_ < 0) {
        return not_opened;
    }
    const std::size_t got = transfer_all(::read, fd_, header, kBitmapHeaderBytes);
    if (const BitmapRefusal refusal = header_refusal(header, got); refusal != none) {
        return refusal;
    }
    if (!bitmap_block_size(header_width(header), header_height(header), block_limit,
                           &block_bytes_)) {
        return block_too_large;
    }
    // A file too short for its block could not be read in full; telling so now spares
    // allocating what a header claims.
    return block_bytes_ == 0                      ? empty_block
           : bytes_after_headers() < block_bytes_ ? short_block
                                                  : none;
}

} // namespace tsr
