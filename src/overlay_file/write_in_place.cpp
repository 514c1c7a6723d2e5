#include "overlay_file/write_in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsr {

namespace {

bool make_blocking(int fd) noexcept {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

} // namespace

bool write_in_place(const char *path, const OverlayContents &contents, bool *regular) noexcept {
    *regular = false;
    // Non-blocking only for the open, so that a FIFO without a reader fails at once (ENXIO);
    // the writes block as they would through any open file.
    const int fd =
        open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    *regular = fstat(fd, &status) != 0 || S_ISREG(status.st_mode);
    std::FILE *file = make_blocking(fd) ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        close(fd);
        return false;
    }
    const bool written = overlay_write_contents(file, contents);
    // Buffered bytes may only fail to reach the file when it is closed.
    return std::fclose(file) == 0 && written;
}

} // namespace tsr
