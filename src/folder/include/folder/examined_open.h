// Opening only what was looked at. A name is examined through an O_PATH handle, whose open
// neither waits on a FIFO nor lets a device's driver act, and a node is opened for real only
// once it is known to be a regular file, and then as that very file.
#ifndef TESSORIN_FOLDER_EXAMINED_OPEN_H
#define TESSORIN_FOLDER_EXAMINED_OPEN_H

#include "folder/file_io.h"

#include <climits>
#include <sys/stat.h>

namespace tsr {

// An O_PATH handle of what `name` in `folder` (a handle, or AT_FDCWD for a path) names,
// following links when `follow`, with its status in *status. An invalid handle, with errno,
// when the name cannot be looked at.
Descriptor look_at(int folder, const char *name, bool follow, struct stat *status) noexcept;

// Opens `node` (a handle from look_at, whose status was `seen`) again with `access`
// (O_RDONLY, O_WRONLY or O_RDWR; never O_CREAT), as the very file it is: through its
// /proc/self/fd entry where /proc is procfs, else by `name` in `folder` with its links
// read one by one and the last component opened without following, without waiting and
// without becoming a terminal, and kept only when it is `seen`. Without /proc a node swapped
// in at that moment can thus be opened, but it is closed again unread.
Descriptor reopen(int node, const struct stat &seen, int folder, const char *name,
                  int access) noexcept;

// Opens `name` in `folder` for reading when it is a regular file after following links,
// with its status in *status; an invalid handle otherwise (errno 0 when the name stands for
// something else, such as a FIFO, a device or a folder).
Descriptor open_regular_file(int folder, const char *name, struct stat *status) noexcept;

// Where a name ends once the symbolic links of its last component are followed by reading
// them: the folder it stands in (a handle) and its last component there.
struct ResolvedName {
    Descriptor folder;
    char last[NAME_MAX + 1];
};
// Splits `path` at its last '/': the folder part, opened from `base` (a handle, or
// AT_FDCWD) as a handle that needs no permission on the folder itself (O_PATH), and the last
// component; "." without a '/'. False, with errno, when either cannot be had.
bool open_parent(int base, const char *path, ResolvedName *into) noexcept;

// Follows the links of `name` in `folder` as the kernel would, at most 40 of them; false,
// with errno, when a link cannot be read or a name does not fit.
bool resolve_name(int folder, const char *name, ResolvedName *resolved) noexcept;

// The /proc/self/fd entry of `fd` (not negative) in `path`: a path to that very file
// whatever its names become. False, with no path, where /proc is missing or is not the
// kernel's own (a plain folder in its place names nothing that can be trusted).
constexpr std::size_t kProcFdPathBytes = sizeof "/proc/self/fd/2147483647";
bool proc_fd_path(int fd, char (&path)[kProcFdPathBytes]) noexcept;

// Whether `entry` in `folder` still names the file open as `fd`, without following a link.
bool names_file(int folder, const char *entry, int fd) noexcept;

} // namespace tsr

#endif
