#include "image/bitmap_file.h"

#include "image/bitmap_fields.h"
#include "image/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace tsr {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
// Linux moves at most about 2 GiB per read; asking for less keeps every request in range.
constexpr std::size_t kMostPerRead = std::size_t{1} << 30;

bool file_header_accepted(const uint8_t *h) noexcept {
    return h[0] == 'B' && h[1] == 'M' && le16(h + 6) == 0 && le16(h + 8) == 0;
}

bool info_header_accepted(const uint8_t *h) noexcept {
    return le16(h + 26) == 1 && le16(h + 28) == 24 && le32(h + 30) == 0 &&
           (header_width(h) & 3u) == 0;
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

BitmapResult BitmapFile::open_regular(const char *path) noexcept {
    fd_ = open_regular_file(path, &file_bytes_);
    return fd_ < 0 ? kBitmapFileError : kBitmapOk;
}

// One read for both headers: fewer than 14 bytes is a short file header, 14 to 53 a short
// info header, exactly as two reads of 14 and 40 bytes would tell.
BitmapResult BitmapFile::check_headers(uint8_t *header) noexcept {
    const std::size_t got = read_up_to(fd_, header, kBitmapHeaderBytes);
    if (got < kFileHeaderBytes) {
        return kBitmapFileError;
    }
    if (!file_header_accepted(header)) {
        return kBitmapNotAccepted;
    }
    if (got < kBitmapHeaderBytes) {
        return kBitmapFileError;
    }
    return info_header_accepted(header) ? kBitmapOk : kBitmapNotAccepted;
}

BitmapResult BitmapFile::open(const char *path, uint8_t *header) noexcept {
    BitmapResult result = open_regular(path);
    if (result == kBitmapOk) {
        result = check_headers(header);
    }
    if (result != kBitmapOk) {
        return result;
    }
    if (!bitmap_block_size(header_width(header), header_height(header), &block_bytes_)) {
        return kBitmapNoMemory;
    }
    // An empty block is never read in full. A file too short for its block could not be
    // read in full either; telling so now spares allocating what a header claims.
    const uint64_t after_headers =
        file_bytes_ > kBitmapHeaderBytes ? file_bytes_ - kBitmapHeaderBytes : 0;
    if (block_bytes_ == 0 || after_headers < block_bytes_) {
        return kBitmapFileError;
    }
    return kBitmapOk;
}

bool BitmapFile::read(void *into, std::size_t size) noexcept {
    return read_up_to(fd_, static_cast<uint8_t *>(into), size) == size;
}

} // namespace tsr
