/*
 * Turns a name into a descriptor in two steps: the name is first examined through a handle that
 * does not open the node itself, then the node is opened for real and compared with what was
 * examined. The second step goes through procfs where that is mounted; otherwise the links are
 * walked by hand, one folder handle at a time, before the last component is opened.
 */
#include "folder/examined_open.h"

#include <cstring>
#include <sys/vfs.h>

namespace tsr {

namespace {

constexpr long kProcSuperMagic = 0x9fa0;
constexpr int kMaxLinks = 40; // as the kernel follows at most

constexpr char kProcFd[] = "/proc/self/fd";

// O_NOFOLLOW is left out here: the /proc entry is itself a link, and following it is what reaches
// the node.
Descriptor reopen_by_proc(const char *path, int access) noexcept {
    return Descriptor(retry_interrupted(
        [&] { return ::open(path, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
}

Descriptor reopen_by_name(int folder, const char *name, int access) noexcept {
    ResolvedName resolved;
    if (!resolve_name(folder, name, &resolved)) {
        return Descriptor();
    }
    // The links are already resolved, so one met here appeared since, and O_NOFOLLOW makes the
    // open fail.
    return Descriptor(retry_interrupted([&] {
        return ::openat(resolved.folder, resolved.last,
                        access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }));
}

} // namespace

Descriptor look_at(int folder, const char *name, bool follow, struct stat *status) noexcept {
    Descriptor node(retry_interrupted(
        [&] { return ::openat(folder, name, O_PATH | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW)); }));
    if (node >= 0 && ::fstat(node, status) != 0) {
        node.reset();
    }
    return node;
}

Descriptor reopen(int node, const struct stat &seen, int folder, const char *name,
                  int access) noexcept {
    char path[kProcFdPathBytes];
    Descriptor fd = proc_fd_path(node, path) ? reopen_by_proc(path, access)
                                             : reopen_by_name(folder, name, access);
    struct stat opened {};
    // Either route is checked by device and inode; a failed open keeps its own errno, while a
    // different file gives ESTALE.
    if (fd >= 0 && (::fstat(fd, &opened) != 0 || !same_file(opened, seen))) {
        fd.reset();
        errno = ESTALE;
    }
    return fd;
}

Descriptor open_regular_file(int folder, const char *name, struct stat *status) noexcept {
    const Descriptor node = look_at(folder, name, true, status);
    if (node < 0) {
        return Descriptor();
    }
    if (!S_ISREG(status->st_mode)) {
        errno = 0;
        return Descriptor();
    }
    // node stays open across this call, so its inode number cannot pass to another file before
    // reopen compares it.
    return reopen(node, *status, folder, name, O_RDONLY);
}

bool open_parent(int base, const char *path, ResolvedName *into) noexcept {
    const char *slash = std::strrchr(path, '/');
    const char *last = slash == nullptr ? path : slash + 1;
    const std::size_t length = std::strlen(last);
    if (length == 0 || length > NAME_MAX) {
        errno = length == 0 ? EISDIR : ENAMETOOLONG;
        return false;
    }
    std::memcpy(into->last, last, length + 1);
    if (slash == nullptr) {
        // A handle of the folder itself (fcntl's symbol would ask for glibc 2.28).
        into->folder.reset(::openat(base, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        return into->folder >= 0;
    }
    char parent[PATH_MAX];
    // For "/etc" the slash comes first and the parent is "/" (length 1); for "a/b/c" it is "a/b"
    // (length 3).
    const std::size_t parent_length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
    if (parent_length >= sizeof parent) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(parent, path, parent_length);
    parent[parent_length] = '\0';
    into->folder.reset(retry_interrupted(
        [&] { return ::openat(base, parent, O_PATH | O_DIRECTORY | O_CLOEXEC); }));
    return into->folder >= 0;
}

bool resolve_name(int folder, const char *name, ResolvedName *resolved) noexcept {
    char path[PATH_MAX];
    const std::size_t length = std::strlen(name);
    if (length >= sizeof path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(path, name, length + 1);
    int base = folder;
    Descriptor link_folder; // keeps `base` open while a link's target is read from it
    // Passes 0 to 40 allow 40 links plus the look at where the last one leads; a 41st link ends in
    // ELOOP.
    for (int links = 0; links <= kMaxLinks; ++links) {
        if (!open_parent(base, path, resolved)) {
            return false;
        }
        struct stat status {};
        if (::fstatat(resolved->folder, resolved->last, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(status.st_mode)) {
            return true; // a missing last component is where the name ends too
        }
        const ssize_t target =
            ::readlinkat(resolved->folder, resolved->last, path, sizeof path - 1);
        // readlinkat cuts a long target without saying so, so a completely filled buffer counts as
        // too long.
        if (target <= 0 || static_cast<std::size_t>(target) >= sizeof path - 1) {
            errno = target < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        path[target] = '\0';
        // A relative target is read from the folder that holds the link.
        link_folder = std::move(resolved->folder);
        // base only borrows the descriptor that link_folder owns; an absolute target ignores it.
        base = link_folder;
    }
    errno = ELOOP;
    return false;
}

// The digits are written by hand: this is on the path of every cache hit.
bool proc_fd_path(int fd, char (&path)[kProcFdPathBytes]) noexcept {
    struct statfs status {};
    if (statfs(kProcFd, &status) != 0 || status.f_type != kProcSuperMagic) {
        return false;
    }
    char digits[10];
    int count = 0;
    // 407 gives the digits 7, 0, 4, which are then copied out backwards; testing count makes
    // descriptor 0 yield one digit.
    for (unsigned value = static_cast<unsigned>(fd); count == 0 || value != 0; value /= 10) {
        digits[count++] = static_cast<char>('0' + value % 10);
    }
    // 13 bytes of prefix, a slash, at most 10 digits and the terminator fit the 25 bytes of path
    // exactly.
    std::memcpy(path, kProcFd, sizeof kProcFd - 1);
    char *at = path + sizeof kProcFd - 1;
    *at++ = '/';
    while (count > 0) {
        *at++ = digits[--count];
    }
    *at = '\0';
    return true;
}

// A link put in the entry's place has an inode of its own, so it gives false.
bool names_file(int folder, const char *entry, int fd) noexcept {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 &&
           ::fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, named);
}

} // namespace tsr
