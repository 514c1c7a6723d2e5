/*
 * Opens a path read-only and keeps the descriptor only for a regular file.
 */
#include "common/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace tsr {

Descriptor open_regular_file(const char *path, uint64_t *size) noexcept {
    Descriptor fd(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        // On this return fd's destructor closes whatever was opened, and *size stays unwritten.
        return Descriptor();
    }
    *size = static_cast<uint64_t>(status.st_size);
    return fd;
}

} // namespace tsr
