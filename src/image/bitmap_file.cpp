#include "image/bitmap_file.h"

#include "image/bitmap_fields.h"
#include "image/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace tsr {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
// Linux moves at most about 2 GiB per read; asking for less keeps every request in range.
constexpr std::size_t kMostPerRead = std::size_t{1} << 30;

BitmapRefusal file_header_refusal(const uint8_t *h) noexcept {
    if (h[0] != 'B' || h[1] != 'M') {
        return BitmapRefusal::signature;
    }
    if (le16(h + 6) != 0) {
        return BitmapRefusal::reserved_1;
    }
    return le16(h + 8) != 0 ? BitmapRefusal::reserved_2 : BitmapRefusal::none;
}

BitmapRefusal info_header_refusal(const uint8_t *h) noexcept {
    if (le16(h + 26) != 1) {
        return BitmapRefusal::planes;
    }
    if (le16(h + 28) != 24) {
        return BitmapRefusal::bits_per_pixel;
    }
    if (le32(h + 30) != 0) {
        return BitmapRefusal::compression;
    }
    return (header_width(h) & 3u) != 0 ? BitmapRefusal::width : BitmapRefusal::none;
}

// Reads until `size` bytes have arrived, the file ends or a read fails; returns how many
// arrived. Regular files do not return early, but a signal may interrupt a read.
std::size_t read_up_to(int fd, uint8_t *into, std::size_t size) noexcept {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, into + done, std::min(size - done, kMostPerRead));
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    return done;
}

} // namespace

BitmapFile::~BitmapFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// One read for both headers: fewer than 14 bytes is a short file header, 14 to 53 a short
// info header, exactly as two reads of 14 and 40 bytes would tell.
BitmapRefusal BitmapFile::check_headers(uint8_t *header) noexcept {
    const std::size_t got = read_up_to(fd_, header, kBitmapHeaderBytes);
    if (got < kFileHeaderBytes) {
        return BitmapRefusal::short_file_header;
    }
    if (const BitmapRefusal refusal = file_header_refusal(header); refusal != BitmapRefusal::none) {
        return refusal;
    }
    return got < kBitmapHeaderBytes ? BitmapRefusal::short_info_header
                                    : info_header_refusal(header);
}

BitmapRefusal BitmapFile::open_within(const char *path, uint8_t *header,
                                      std::size_t block_limit) noexcept {
    fd_ = open_regular_file(path, &file_bytes_);
    if (fd_ < 0) {
        return BitmapRefusal::not_opened;
    }
    if (const BitmapRefusal refusal = check_headers(header); refusal != BitmapRefusal::none) {
        return refusal;
    }
    if (!bitmap_block_size(header_width(header), header_height(header), block_limit,
                           &block_bytes_)) {
        return BitmapRefusal::block_too_large;
    }
    if (block_bytes_ == 0) {
        return BitmapRefusal::empty_block;
    }
    // A file too short for its block could not be read in full; telling so now spares
    // allocating what a header claims.
    return bytes_after_headers() < block_bytes_ ? BitmapRefusal::short_block : BitmapRefusal::none;
}

bool BitmapFile::read(void *into, std::size_t size) noexcept {
    return read_up_to(fd_, static_cast<uint8_t *>(into), size) == size;
}

} // namespace tsr
