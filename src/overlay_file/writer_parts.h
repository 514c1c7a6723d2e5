// The writer's parts below overlay_save: the atomic replace, the in-place write, the leftover
// cleaner that the replace runs first, and the signals that their writes may raise.
#ifndef TESSORIN_OVERLAY_FILE_WRITER_PARTS_H
#define TESSORIN_OVERLAY_FILE_WRITER_PARTS_H

#include "folder/file_io.h"
#include "folder/temp_name.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>

namespace tsr {

// What an overlay file holds: the header, then the picture's block in one piece.
struct OverlayContents {
    const uint8_t *header;
    std::size_t header_bytes;
    const uint8_t *payload;
    std::size_t payload_bytes;
};

// Keeps SIGPIPE and SIGXFSZ blocked in the calling thread while it lives, so that a write to
// a FIFO whose reader has left fails with EPIPE, and one past RLIMIT_FSIZE with EFBIG,
// instead of ending the process. Dispositions are never touched.
class WriteSignals {
  public:
    WriteSignals() noexcept;
    ~WriteSignals();
    WriteSignals(const WriteSignals &) = delete;
    WriteSignals &operator=(const WriteSignals &) = delete;

    // After a call that failed with errno: takes back the signal that such a failure raises
    // in this thread (SIGPIPE for EPIPE, SIGXFSZ for EFBIG), unless that signal was pending
    // before the save began, when it is the caller's. Any other sender's signal stays
    // pending. errno is kept.
    void after_failure() noexcept;

  private:
    sigset_t blocked_;
    sigset_t previous_;
    sigset_t pending_before_;
    bool active_ = false;
};

// Writes `size` bytes to `fd` in full; a failure is reported to `signals`.
bool write_all(int fd, const void *data, std::size_t size, WriteSignals &signals) noexcept;

inline bool same_file(const struct stat &a, const struct stat &b) noexcept {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

enum class Replaced {
    yes,
    no,      // failed: whatever stood under the name is unchanged, nothing of the attempt left
    refused, // as no, because the folder takes no new file or no rename over the old one
};

// Writes `contents` to a new file in `folder` (a handle), syncs it and renames it over
// `name` there, after removing the temporaries of `name` that dead writers left. The new
// file gets the bits of `*kept_mode` when it is given, else those of a file created with
// 0666. It is unnamed while it is written where the file system allows (O_TMPFILE), so that
// a killed writer leaves nothing; else, and between naming it and the rename, it stands
// under a temporary name of its own, locked, with the bits that both modes share plus owner
// read and write until the bits of `*kept_mode` just before the rename.
Replaced replace_atomically(int folder, const char *name, const mode_t *kept_mode,
                            const OverlayContents &contents, WriteSignals &signals) noexcept;

enum class InPlace {
    written,
    failed,  // nothing of the contents stands in a regular file
    partial, // the regular file under the name holds no overlay header: it was cut short
};

// Writes `contents` into `node` (a FIFO, a device, or a regular file that cannot be
// replaced) where an open of `path` for writing reaches it, only if that is still `node`: a
// file that the open made because `node` has gone is removed again. A FIFO without a reader
// is refused at once; a reader that leaves gives a failure. A regular file gets the space
// first where the file system can reserve it; it loses its header first and gets the new one
// last, so that it never holds a header over a part of the rows.
InPlace write_in_place(const char *path, const struct stat &node, const OverlayContents &contents,
                       WriteSignals &signals) noexcept;

// The /proc entry of the open file `fd`, a path to that very file whatever its names become.
constexpr std::size_t kProcFdPathBytes = 32;
inline void proc_fd_path(int fd, char (&path)[kProcFdPathBytes]) noexcept {
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
}

// Whether `entry` in `folder` still names the file open as `fd`, without following a link.
bool names_file(int folder, const char *entry, int fd) noexcept;

// Removes from `folder` (a handle) the temporary files for `name` that dead writers of this
// user left: regular files of this user whose lock can be taken, since a writer holds an
// exclusive flock on its temporary until it is renamed or removed. Needs a folder that can be
// listed; one that cannot be opened stays; failures are not reported.
void remove_dead_temps(int folder, const char *name) noexcept;

} // namespace tsr

#endif
