/*
 * Moves whole blocks between files and malloc memory. Reading and writing share one loop that
 * carries on after a short transfer, so a caller gets the full size or a failure, not a part.
 */
#include "file_io.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessorin_bench {

Bytes allocate(size_t size) {
    Bytes b;
    b.data.reset(static_cast<uint8_t *>(std::malloc(size)));
    // The size drops to 0 when malloc fails, so a non-zero size means there is memory behind it.
    b.size = b.data ? size : 0;
    return b;
}

namespace {

// Repeats `call` (read or write) until all `size` bytes have gone through; false on an error
// or at the end of the file.
template <class Call, class Byte> bool transfer_all(Call call, int fd, Byte *at, size_t size) {
    while (size > 0) {
        const ssize_t n = call(fd, at, size);
        if (n <= 0) {
            return false;
        }
        // With 60 of 100 bytes moved, the next round asks for 40 at offset 60.
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

Bytes read_whole(const std::string &path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    struct stat st;
    Bytes b;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        b = allocate(static_cast<size_t>(st.st_size));
        // A file that shrank since fstat ends early, and its half-filled block is dropped.
        if (b.data && !transfer_all(read, fd, b.data.get(), b.size)) {
            b = {};
        }
    }
    close(fd);
    return b;
}

bool write_replacing(const std::string &path, const uint8_t *bytes, size_t size) {
    const std::string temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    const bool written = transfer_all(write, fd, bytes, size) && fsync(fd) == 0;
    // close comes first in the condition so that the descriptor is released even after a failed
    // write.
    if (close(fd) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace tessorin_bench
