#include "overlay_file/replace_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsr {

namespace {

// The folder part of a path, opened as a handle: the temporary file is then named relative
// to it, so that its name needs to fit only as one path component, wherever the target's
// full path fits.
class Folder {
  public:
    // `path` is split at its last '/'; `name` receives the part after it.
    Folder(const char *path, const char **name) noexcept {
        const char *slash = std::strrchr(path, '/');
        if (slash == nullptr) {
            *name = path;
            fd_ = AT_FDCWD;
            return;
        }
        *name = slash + 1;
        char folder[PATH_MAX];
        const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
        if (length >= sizeof folder) {
            return;
        }
        std::memcpy(folder, path, length);
        folder[length] = '\0';
        fd_ = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    ~Folder() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    bool is_open() const noexcept { return fd_ >= 0 || fd_ == AT_FDCWD; }
    int fd() const noexcept { return fd_; }

  private:
    int fd_ = -1;
};

constexpr std::size_t kRandomChars = 8;
constexpr char kTempSuffix[] = ".tmp";

// Random letters and digits from the kernel; where it has none to give, from the clock
// and the process, which the exclusive create backs up.
void random_chars(char *out, unsigned attempt) noexcept {
    uint8_t bytes[kRandomChars];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(now.tv_sec) << 30 ^
                     static_cast<uint64_t>(getpid()) << 40 ^ attempt;
        for (uint8_t &b : bytes) {
            x = x * 6364136223846793005u + 1442695040888963407u;
            b = static_cast<uint8_t>(x >> 56);
        }
    }
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (std::size_t i = 0; i < kRandomChars; ++i) {
        out[i] = kAlphabet[bytes[i] % (sizeof kAlphabet - 1)];
    }
}

// ".<name>.<random>.tmp", with <name> cut so that the whole stays within NAME_MAX.
void temp_name(char (&out)[NAME_MAX + 1], const char *name, unsigned attempt) noexcept {
    constexpr std::size_t fixed = 2 + kRandomChars + sizeof kTempSuffix - 1;
    std::size_t stem = std::strlen(name);
    if (stem > NAME_MAX - fixed) {
        stem = NAME_MAX - fixed;
    }
    char *p = out;
    *p++ = '.';
    std::memcpy(p, name, stem);
    p += stem;
    *p++ = '.';
    random_chars(p, attempt);
    p += kRandomChars;
    std::memcpy(p, kTempSuffix, sizeof kTempSuffix);
}

// Creates the temporary file exclusively under a fresh name. Mode 0666 lets the process's
// umask apply exactly as it does for fopen(path, "wb").
int create_temp(int folder, const char *name, char (&temp)[NAME_MAX + 1]) noexcept {
    constexpr unsigned kAttempts = 64;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        temp_name(temp, name, attempt);
        const int fd = openat(folder, temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Writes, syncs and closes the temporary file; the descriptor is closed on every path.
bool fill_temp(int fd, bool keep_mode, mode_t mode, const OverlayContents &contents) noexcept {
    if (keep_mode && fchmod(fd, mode & 07777) != 0) {
        close(fd);
        return false;
    }
    std::FILE *file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        return false;
    }
    const bool written = overlay_write_contents(file, contents) && fsync(fd) == 0;
    return std::fclose(file) == 0 && written;
}

} // namespace

bool replace_file(const char *path, bool keep_mode, mode_t mode,
                  const OverlayContents &contents) noexcept {
    const char *name = nullptr;
    Folder folder(path, &name);
    if (!folder.is_open() || *name == '\0') {
        return false;
    }
    char temp[NAME_MAX + 1];
    const int fd = create_temp(folder.fd(), name, temp);
    if (fd < 0) {
        return false;
    }
    if (fill_temp(fd, keep_mode, mode, contents) &&
        renameat(folder.fd(), temp, folder.fd(), name) == 0) {
        return true;
    }
    unlinkat(folder.fd(), temp, 0);
    return false;
}

} // namespace tsr
