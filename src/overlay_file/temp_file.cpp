#include "overlay_file/temp_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsr {

namespace {

constexpr std::size_t kRandomChars = 8;
constexpr char kTempSuffix[] = ".tmp";
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
// The leading '.', the '.' before the random part, the random part and the suffix.
constexpr std::size_t kFixedChars = 2 + kRandomChars + sizeof kTempSuffix - 1;

// How much of `name` a temporary name holds.
std::size_t stem_length(const char *name) noexcept {
    const std::size_t length = std::strlen(name);
    return length > NAME_MAX - kFixedChars ? NAME_MAX - kFixedChars : length;
}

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
    for (std::size_t i = 0; i < kRandomChars; ++i) {
        out[i] = kAlphabet[bytes[i] % (sizeof kAlphabet - 1)];
    }
}

void temp_name(char (&out)[kTempNameBytes], const char *name, unsigned attempt) noexcept {
    const std::size_t stem = stem_length(name);
    char *p = out;
    *p++ = '.';
    std::memcpy(p, name, stem);
    p += stem;
    *p++ = '.';
    random_chars(p, attempt);
    p += kRandomChars;
    std::memcpy(p, kTempSuffix, sizeof kTempSuffix);
}

// Locks the new file as its writer's. A cleaner that found it between its creation and
// this lock took it for a dead writer's, and has removed it or is about to: then it is not
// the writer's any more. Where the file system has no flock at all, cleaners cannot lock
// either and remove nothing, so the file is used unlocked.
bool lock_as_own(int folder, const char *temp, int fd) noexcept {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        return false;
    }
    return temp_names_file(folder, temp, fd);
}

} // namespace

int temp_create_locked(int folder, const char *name, char (&temp)[kTempNameBytes]) noexcept {
    constexpr unsigned kAttempts = 64;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        temp_name(temp, name, attempt);
        const int fd = openat(folder, temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return -1;
        }
        if (lock_as_own(folder, temp, fd)) {
            return fd;
        }
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

bool temp_name_matches(const char *entry, const char *name) noexcept {
    const std::size_t stem = stem_length(name);
    if (std::strlen(entry) != stem + kFixedChars || entry[0] != '.' ||
        std::strncmp(entry + 1, name, stem) != 0 || entry[1 + stem] != '.') {
        return false;
    }
    const char *random = entry + 2 + stem;
    for (std::size_t i = 0; i < kRandomChars; ++i) {
        if (std::strchr(kAlphabet, random[i]) == nullptr) {
            return false;
        }
    }
    return std::strcmp(random + kRandomChars, kTempSuffix) == 0;
}

bool temp_names_file(int folder, const char *entry, int fd) noexcept {
    struct stat opened {};
    struct stat named {};
    return fstat(fd, &opened) == 0 && fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace tsr
