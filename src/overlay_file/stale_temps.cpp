#include "overlay_file/stale_temps.h"

#include "overlay_file/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsr {

namespace {

// The lock is free only once the writer has closed the file, which a live writer does not
// do before it has renamed or removed it, or once the writer is dead. The name is checked
// again under the lock: a writer that finished has renamed its file away, and a new writer
// may have drawn the same name since. Opening neither follows a link nor waits for a FIFO.
void remove_if_dead(int folder, const char *entry) noexcept {
    const int fd = openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        temp_names_file(folder, entry, fd)) {
        unlinkat(folder, entry, 0);
    }
    close(fd);
}

} // namespace

void remove_stale_temps(int folder, const char *name) noexcept {
    // The listing reads through a descriptor of its own, which closedir closes.
    const int listing = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listing < 0) {
        return;
    }
    DIR *entries = fdopendir(listing);
    if (entries == nullptr) {
        close(listing);
        return;
    }
    while (const dirent *entry = readdir(entries)) {
        if (temp_name_matches(entry->d_name, name)) {
            remove_if_dead(folder, entry->d_name);
        }
    }
    closedir(entries);
}

} // namespace tsr
