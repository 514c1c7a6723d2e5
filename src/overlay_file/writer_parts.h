// The writer's parts below overlay_save: the atomic replace, the in-place write and the
// leftover cleaner that the replace runs first.
#ifndef TESSORIN_OVERLAY_FILE_WRITER_PARTS_H
#define TESSORIN_OVERLAY_FILE_WRITER_PARTS_H

#include "folder/file_io.h"
#include "overlay_file/temp_name.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/types.h>

namespace tsr {

// What an overlay file holds: the header, then the picture's block in one piece.
struct OverlayContents {
    const uint8_t *header;
    std::size_t header_bytes;
    const uint8_t *payload;
    std::size_t payload_bytes;
};

inline bool write_contents(int fd, const OverlayContents &c) noexcept {
    return transfer_all(::write, fd, c.header, c.header_bytes) == c.header_bytes &&
           transfer_all(::write, fd, c.payload, c.payload_bytes) == c.payload_bytes;
}

enum class Replaced {
    yes,
    no,      // failed: whatever stood under the name is unchanged, nothing of the attempt left
    refused, // as no, because the folder takes no new file or no rename over the old one
};

// Writes `contents` to a new file in the folder of `path`, syncs it and renames it over
// `path`. The new file gets the bits of `*kept_mode` when it is given, else those of a file
// created with 0666. It is unnamed while it is written where the file system allows
// (O_TMPFILE), so that a killed writer leaves nothing; else, and between naming it and the
// rename, it stands under a temporary name, locked, with the bits that both modes share
// plus owner read and write.
Replaced replace_atomically(const char *path, const mode_t *kept_mode,
                            const OverlayContents &contents) noexcept;

enum class InPlace {
    written,
    failed,  // nothing of the contents stands in a regular file
    partial, // the regular file under the name may hold part of the contents
};

// Writes `contents` into the node under `path` (a FIFO, a device, or a regular file that
// cannot be replaced), never creating it. A FIFO without a reader is refused at once; a
// reader that leaves gives a failure, never a SIGPIPE. A regular file gets the space first
// where the file system can reserve it, then is overwritten, cut to length and synced.
InPlace write_in_place(const char *path, const OverlayContents &contents) noexcept;

// The /proc entry of the open file `fd`, a path to that very file whatever its names become.
constexpr std::size_t kProcFdPathBytes = 32;
inline void proc_fd_path(int fd, char (&path)[kProcFdPathBytes]) noexcept {
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
}

// Whether `entry` in `folder` still names the file open as `fd`, without following a link.
bool names_file(int folder, const char *entry, int fd) noexcept;

// Removes from `folder` (a handle) the temporary files for `name` that dead writers left:
// regular files whose lock can be taken, since a writer holds an exclusive flock on its
// temporary until it is renamed or removed. One that cannot be opened (another user's)
// stays; failures are not reported.
void remove_dead_temps(int folder, const char *name) noexcept;

} // namespace tsr

#endif
