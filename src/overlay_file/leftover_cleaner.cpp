#include "overlay_file/writer_parts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace tsr {

namespace {

// Opens a possible leftover without following a link or waiting for a FIFO: for reading,
// or for writing where its mode allows only that.
int open_leftover(int folder, const char *entry) noexcept {
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = retry_interrupted([&] { return openat(folder, entry, O_RDONLY | kFlags); });
    if (fd >= 0 || errno != EACCES) {
        return fd;
    }
    return retry_interrupted([&] { return openat(folder, entry, O_WRONLY | kFlags); });
}

} // namespace

bool names_file(int folder, const char *entry, int fd) noexcept {
    struct stat opened {};
    struct stat named {};
    return fstat(fd, &opened) == 0 && fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The lock is free only once the writer has closed the file, which a live writer does not
// do before it has renamed or removed it, or once the writer is dead. The name is checked
// again under the lock: a writer that finished has renamed its file away, and a new writer
// may have taken the slot since.
void remove_dead_temps(int folder, const char *name) noexcept {
    char temp[kTempNameBytes];
    for (unsigned slot = 0; slot < kTempSlots; ++slot) {
        temp_name(name, slot, temp);
        const Descriptor fd(open_leftover(folder, temp));
        if (fd < 0) {
            continue;
        }
        struct stat status {};
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && names_file(folder, temp, fd)) {
            unlinkat(folder, temp, 0);
        }
    }
}

} // namespace tsr
