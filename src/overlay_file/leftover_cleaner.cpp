#include "overlay_file/writer_parts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace tsr {

namespace {

// Gives a file of this user in `folder` owner read and write, through /proc on the inode
// that was examined, so that a name swapped meanwhile changes nothing else.
bool give_owner_access(int folder, const char *entry) noexcept {
    const Descriptor path(openat(folder, entry, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (path < 0 || fstat(path, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != geteuid()) {
        return false;
    }
    char proc_path[kProcFdPathBytes];
    proc_fd_path(path, proc_path);
    return chmod(proc_path, (status.st_mode & 07777) | 0600) == 0;
}

// Opens a possible leftover without following a link or waiting for a FIFO: for reading,
// or for writing where its mode allows only that, or, where a writer was killed before it
// gave its own file owner read and write (a umask may take both), after giving them.
int open_leftover(int folder, const char *entry) noexcept {
    const auto open_for = [&](int access) {
        return retry_interrupted([&] {
            return openat(folder, entry, access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        });
    };
    int fd = open_for(O_RDONLY);
    if (fd >= 0 || errno != EACCES) {
        return fd;
    }
    fd = open_for(O_WRONLY);
    if (fd >= 0 || errno != EACCES || !give_owner_access(folder, entry)) {
        return fd;
    }
    return open_for(O_RDONLY);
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
