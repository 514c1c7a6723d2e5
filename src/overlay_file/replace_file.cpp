#include "overlay_file/replace_file.h"

#include "overlay_file/stale_temps.h"
#include "overlay_file/temp_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsr {

namespace {

// The folder part of a path, opened as a handle: the temporary file is then named relative
// to it, so that its name needs to fit only as one path component, wherever the target's
// full path fits. Opened for reading, so that leftovers can be looked for; a folder that
// may be written but not read is still written, without that search.
class Folder {
  public:
    // `path` is split at its last '/'; `name` receives the part after it.
    Folder(const char *path, const char **name) noexcept {
        const char *slash = std::strrchr(path, '/');
        *name = slash == nullptr ? path : slash + 1;
        char folder[PATH_MAX] = ".";
        if (slash != nullptr) {
            const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
            if (length >= sizeof folder) {
                return;
            }
            std::memcpy(folder, path, length);
            folder[length] = '\0';
        }
        fd_ = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0 && errno == EACCES) {
            fd_ = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
    }
    ~Folder() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    bool is_open() const noexcept { return fd_ >= 0; }
    int fd() const noexcept { return fd_; }

  private:
    int fd_ = -1;
};

// Writes and syncs the temporary file through a stream of its own descriptor, closed here:
// `fd` stays open, and with it the writer's lock.
bool fill_temp(int fd, const mode_t *kept_mode, const OverlayContents &contents) noexcept {
    if (kept_mode != nullptr && fchmod(fd, *kept_mode & 07777) != 0) {
        return false;
    }
    const int stream_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (stream_fd < 0) {
        return false;
    }
    std::FILE *file = fdopen(stream_fd, "wb");
    if (file == nullptr) {
        close(stream_fd);
        return false;
    }
    const bool written = overlay_write_contents(file, contents) && fsync(stream_fd) == 0;
    return std::fclose(file) == 0 && written;
}

} // namespace

bool replace_file(const char *path, const mode_t *kept_mode,
                  const OverlayContents &contents) noexcept {
    const char *name = nullptr;
    Folder folder(path, &name);
    if (!folder.is_open() || *name == '\0') {
        return false;
    }
    remove_stale_temps(folder.fd(), name);
    char temp[kTempNameBytes];
    const int fd = temp_create_locked(folder.fd(), name, temp);
    if (fd < 0) {
        return false;
    }
    const bool replaced =
        fill_temp(fd, kept_mode, contents) && renameat(folder.fd(), temp, folder.fd(), name) == 0;
    if (!replaced) {
        unlinkat(folder.fd(), temp, 0);
    }
    // Only now may a cleaner lock the file: it is no longer under its temporary name.
    close(fd);
    return replaced;
}

} // namespace tsr
