#include "overlay_file/in_place.h"

#include "folder/examined_open.h"
#include "folder/overlay_folder.h"

#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>

namespace tsr {

namespace {

// Another request writes an overlay in place within seconds; a holder that keeps the lock
// longer is taken for one that never lets go.
constexpr int kLockWaitMilliseconds = 5000;
constexpr int kLockPollMilliseconds = 10;

bool write_at(int fd, off_t offset, const void *data, std::size_t size,
              WriteSignals &signals) noexcept {
    return lseek(fd, offset, SEEK_SET) == offset && write_all(fd, data, size, signals);
}

bool durable(int fd) noexcept {
    return retry_interrupted([&] { return fdatasync(fd); }) == 0;
}

// The blocks are reserved first, the length unchanged, so that a full disk or quota leaves
// the file as it was; a file system that cannot reserve is written all the same.
bool reserve(int fd, off_t size) noexcept {
    return retry_interrupted([&] { return fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size); }) == 0 ||
           (errno != ENOSPC && errno != EDQUOT && errno != EFBIG);
}

} // namespace

bool lock_for_writing(int fd) noexcept {
    const timespec poll{0, kLockPollMilliseconds * 1000000L};
    for (int waited = 0; waited < kLockWaitMilliseconds; waited += kLockPollMilliseconds) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return errno == ENOLCK || errno == EOPNOTSUPP; // a file system without locks
        }
        nanosleep(&poll, nullptr);
    }
    return false;
}

SaveResult overwrite(int fd, int folder, const char *name, const FileContents &contents,
                     WriteSignals &signals, int *removal_error) noexcept {
    *removal_error = 0;
    const off_t header = static_cast<off_t>(contents.first_bytes);
    const off_t size = static_cast<off_t>(contents.bytes());
    if (!within_file_size_limit(contents.bytes()) || !reserve(fd, size) ||
        !write_at(fd, 0, kUnfinishedMagic, kOverlayMagicBytes, signals) || !durable(fd)) {
        return SaveResult::failed;
    }
    const bool written =
        write_at(fd, header, contents.second, contents.second_bytes, signals) &&
        retry_interrupted([&] { return ftruncate(fd, size); }) == 0 && durable(fd) &&
        write_at(fd, 0, contents.first, contents.first_bytes, signals) && durable(fd);
    if (written) {
        return SaveResult::written;
    }
    // The marked file would be built again by every request; where the folder allows, the
    // name goes, so that the next request builds a new file.
    if (names_file(folder, name, fd) && unlinkat(folder, name, 0) != 0 && errno != ENOENT) {
        *removal_error = errno;
    }
    return SaveResult::failed;
}

void remove_if_made(int folder, const char *name, int fd) noexcept {
    struct stat opened {};
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size == 0 &&
        opened.st_uid == geteuid() && names_file(folder, name, fd)) {
        unlinkat(folder, name, 0);
    }
}

// Non-blocking only for the open, so that a FIFO without a reader fails at once (ENXIO);
// FIONBIO rather than fcntl clears the flag: fcntl's symbol in 64-bit file offset builds is
// from glibc 2.28.
SaveResult write_node(const char *path, const struct stat &node, const FileContents &contents,
                      WriteSignals &signals) noexcept {
    const Descriptor fd(retry_interrupted(
        [&] { return open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666); }));
    struct stat opened {};
    if (fd < 0 || fstat(fd, &opened) != 0) {
        return SaveResult::failed;
    }
    if (!same_file(opened, node)) {
        remove_if_made(AT_FDCWD, path, fd);
        return SaveResult::failed;
    }
    int non_blocking = 0;
    return ioctl(fd, FIONBIO, &non_blocking) == 0 &&
                   write_all(fd, contents.first, contents.first_bytes, signals) &&
                   write_all(fd, contents.second, contents.second_bytes, signals)
               ? SaveResult::written
               : SaveResult::failed;
}

} // namespace tsr
