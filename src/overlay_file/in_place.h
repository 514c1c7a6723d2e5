// Writing an overlay file in place, where no new file can take its name: into a regular
// file whose folder refuses the replacement, or into a FIFO or device that a caller names.
#ifndef TESSORIN_OVERLAY_FILE_IN_PLACE_H
#define TESSORIN_OVERLAY_FILE_IN_PLACE_H

#include "folder/new_file.h"

#include <sys/stat.h>

namespace tsr {

// Takes the exclusive flock on `fd` (one writer in place at a time, threads of one process
// included), waiting a bounded time for another holder, who may be another user.
bool lock_for_writing(int fd) noexcept;

// Overwrites the regular file open as `fd` (locked) with `contents`, in an order that a
// power cut at any moment leaves as the old file, the new one, or one that begins with the
// unfinished mark: the mark is made durable first, then the rows, then the header. Nothing
// is written when the file-size limit or a reservation of the space refuses the size. A
// write that fails after the mark removes `name` from `folder` while it still names the
// file (*removal_error: 0, or the error of that removal).
SaveResult overwrite(int fd, int folder, const char *name, const FileContents &contents,
                     WriteSignals &signals, int *removal_error) noexcept;

// Removes `name` from `folder` when it names `fd`, an empty regular file of this user: the
// file that an open with O_CREAT made because what it was to open had gone.
void remove_if_made(int folder, const char *name, int fd) noexcept;

// Writes `contents` into the FIFO or device `node` where an open of `path` for writing
// reaches it (the caller's own open, O_CREAT included, so that the kernel's rules for shared
// sticky folders apply), only if that is still `node`; a file the open made because `node`
// went meanwhile is removed again. A FIFO without a reader is refused at once.
SaveResult write_node(const char *path, const struct stat &node, const FileContents &contents,
                      WriteSignals &signals) noexcept;

} // namespace tsr

#endif
