// The library's file calls, shared with the tool through the folder module: made again when
// a signal interrupts them, transfers carried on until they are whole, and descriptors
// closed by their owner.
#ifndef TESSORIN_FOLDER_FILE_IO_H
#define TESSORIN_FOLDER_FILE_IO_H

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tsr {

// Makes `call` again while a signal handler installed without SA_RESTART interrupts it.
template <class Call> auto retry_interrupted(Call call) noexcept {
    auto result = call();
    while (result == -1 && errno == EINTR) {
        result = call();
    }
    return result;
}

// Moves `size` bytes between `data` and `fd` with `transfer` (read or write) until all have
// moved, the file ends or a call fails; returns how many moved. Linux moves at most about
// 2 GiB per call; asking for at most 1 GiB keeps every request in range.
template <class Transfer, class Byte>
std::size_t transfer_all(Transfer transfer, int fd, Byte *data, std::size_t size) noexcept {
    std::size_t done = 0;
    while (done < size) {
        const std::size_t part = std::min(size - done, std::size_t{1} << 30);
        const ssize_t n = retry_interrupted([&] { return transfer(fd, data + done, part); });
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Owns a descriptor (or -1) and closes it when it goes, leaving errno as it was.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
    Descriptor(Descriptor &&other) noexcept : fd_(other.release()) {}
    Descriptor &operator=(Descriptor &&other) noexcept {
        reset(other.release());
        return *this;
    }
    ~Descriptor() { reset(); }

    operator int() const noexcept { return fd_; }
    int release() noexcept { return std::exchange(fd_, -1); }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) {
            const int error = errno;
            ::close(fd_);
            errno = error;
        }
        fd_ = fd;
    }

  private:
    int fd_;
};

inline bool same_file(const struct stat &a, const struct stat &b) noexcept {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace tsr

#endif
